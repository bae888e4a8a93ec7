// Writing collected transactions (collect.h) back into the rows lRow they came from.
// Reallocating gives every collected row (or adjustment side) one new category and records
// the collection with the former category cells for undo, whose rollback puts back those
// cells and no other. Updating writes the fields a record changes: a field that reads as
// the record holds it (collecting the row now would give the same value) is no change,
// and its cell keeps exactly what it holds, a text that reads as a number or as no date,
// a formula; so a caller that changed one field of a collected record writes that cell
// alone. Each run of adjacent rows (each adjustment row) is recorded for undo as one block
// when a recording is open, before anything in it is written. The records must come
// from the sheet as it stands: rows are found by lRow alone.
//
// Each procedure marks the book as needing a calculation before its first change, and
// an empty collection is written as nothing at all. A missing sheet is a failure with a
// description. b-procedures log their failure in their own frame and return False.
//
// Not thread-safe.
#pragma once

#include <memory>
#include <string>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "platform/sheets/worksheet.h"

namespace velmora {

// Writes sNewCategory into the Category cells of the account's data sheet; the empty text
// and "Unallocated" leave the cells empty, as an unallocated transaction shows there.
bool bASReallocateCollected(const std::shared_ptr<CAccount>& clsAccount,
                            const CollectionPtr<CTransaction>& colCollected, const std::string& sNewCategory);
// Writes sNewCategory into each side's own category cell; the empty text writes
// "Unallocated", which the Adjustments sheet always shows as text.
bool bADJReallocateCollected(const CollectionPtr<CTransaction>& colCollected, const std::string& sNewCategory);

bool bASUpdateCollected(const std::shared_ptr<platform::Worksheet>& ws,
                        const CollectionPtr<CTransaction>& colCollected);
// Each record is one side of an adjustment; a row whose ID cell no longer holds the
// record's sID, or that lies outside the table, is left alone.
bool bADJUpdateCollected(const CollectionPtr<CTransaction>& colCollected);

}  // namespace velmora
