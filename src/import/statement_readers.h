// The statement readers as the Load Bank Statement command calls them: the OFX reader's
// bCreateXMLFromOFX and bReadXMLStatement (module MOFXParser) and the QIF reader's
// bReadQIFStatement (module MQIFParser), each a Boolean procedure with its own error frame.
//
// The reading itself lives in import/readers, a library that raises and knows nothing of
// the workbook, so that fuzz targets and benchmarks use it alone. These procedures put it
// into the book's records and give its failures the frame the error log and the user's
// message name: a missing element or a date that does not read is logged as
// "MOFXParser.bReadXMLStatement" and shown with " (bReadXMLStatement)" appended. A
// failure meant for the user (not a statement file, a value that does not read, named by
// its line) is shown as it stands and not logged. Each returns False after its frame has
// handled a failure; the caller then raises glHANDLED_ERROR. No procedure here changes a
// workbook.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <memory>
#include <string>

#include "foundation/collection.h"
#include "foundation/records.h"

namespace velmora {

// The statement file's text in UTF-8, decoded as the file declares or shows
// (DecodeStatementText). Anything but a regular file (a device, a FIFO), a file over
// 256 MB and a file that cannot be whole text are refused with glUSER_ERROR naming the
// problem, before anything is read into memory whole.
void ReadStatementFile(const std::string& sFileName, std::string& sText);

// Replaces the OFX text by XML; after a failure the text is unchanged.
bool bCreateXMLFromOFX(std::string& sText);

// Replaces colStatements by a new collection with one statement per account of the XML
// text, empty when the text holds no statement. The text is parsed in place: a caller done
// with it moves it in.
bool bReadXMLStatement(std::string sText, CollectionPtr<CBankStatement>& colStatements);

// Reads the QIF text into a new statement; the questions the file leaves open are asked
// through FFormatConfirmation (bConfirmDate, in the same module).
bool bReadQIFStatement(const std::string& sText, std::shared_ptr<CBankStatement>& clsStatement);

}  // namespace velmora
