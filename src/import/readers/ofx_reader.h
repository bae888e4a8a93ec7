// The OFX reader: the text of an Open Financial Exchange statement file in, one
// ImportedStatement per account out.
//
// OFX 1.x files are SGML whose value elements are never closed, after a block of header
// lines; CreateXMLFromOFX closes those elements so that the text becomes XML. OFX 2.x
// files are XML already and pass through it unchanged apart from what lies before <OFX>
// and after the last tag. In either form a value is read as XML reads it: the characters
// of a CDATA section are text ("<![CDATA[AT&T]]>" is "AT&T"), a comment is none, and a
// value a comment splits is its pieces joined.
//
// ReadXMLStatement then reads every bank (STMTRS) and credit-card (CCSTMTRS) statement of
// the document, in document order, merging statements of the same account and dropping
// transactions that account has already listed. A transaction's ID is "B" and its FITID;
// a FITID that shows nothing (Unicode's white space and default-ignorable characters:
// spaces of any kind, line breaks, zero-width characters, direction marks, fillers; and
// control characters) gives none. A later element's transaction is listed
// already when an earlier element of its account has one with the same bank ID, or,
// where either has none, one of the same amount in cents and the same date whose
// description (its name and memo joined by a space, runs of spaces made one) holds the
// later one's name or memo, ignoring letter case; texts are not compared when either has
// neither a name nor a memo. This is the rule of bCompareTransactions
// (foundation/transaction_compare.h).
//
// Amounts are read the same whatever the user's regional settings ("." or "," as the
// decimal mark, no grouping), as OFX writes them. Either step raises AccountsError and
// hands back nothing when the file is not a readable statement: glUSER_ERROR with the
// user's message for a file that is not OFX or not well-formed (an empty element named
// with its line, or with the line its transaction begins in; a CDATA section or comment
// never closed, with the line it begins in) or holds a text longer than
// a cell, a run-time number for a missing element or a date or amount that does not read
// (a day that does not exist included). Messages quote a value by its first characters
// only (sQuoted). The command's bCreateXMLFromOFX and bReadXMLStatement
// (import/statement_readers.h) are the procedures with the error frames around these.
//
// Pure functions of their input; safe to call from any thread.
#pragma once

#include <string>
#include <vector>

#include "import/readers/statement.h"

namespace velmora {

// Replaces the OFX text by XML; on failure the text is unchanged.
void CreateXMLFromOFX(std::string& text);

// Reads the statements of the XML text; an empty result when it holds none. The text is
// taken by value because the reader parses it in place: a caller done with its text
// moves it in.
std::vector<ImportedStatement> ReadXMLStatement(std::string text);

}  // namespace velmora
