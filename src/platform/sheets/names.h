// Defined names, at workbook level or at the level of one worksheet. A name's definition
// is a Formula: a reference ("=Sheet1!$A$1", "='My Bank'!R10C6:R25C6", whole rows), a
// constant ("=FALSE", ="text"), another name, an external [Book]Sheet reference or any
// formula. It is stored parsed, so it follows row and column insertion and deletion and
// sheet renames like every other reference, and reads back in A1 or R1C1 notation.
//
// A Name is owned by its workbook and handed out as a shared_ptr; a deleted name, or one
// of a closed workbook, stays a valid object whose use raises HostError 424.
//
// A sheet-level name's Name() reads "Sheet!name" (the sheet quoted when needed), as the
// host shows it; LocalName() is the bare name. Names compare without regard to case.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/formula/formula.h"

namespace platform {

class Workbook;
class Worksheet;
class Range;

class Name {
 public:
  // "name", or "Sheet!name" for a sheet-level name.
  std::string FullName() const;
  const std::string& LocalName() const;
  // The worksheet a sheet-level name belongs to; null for a workbook-level name.
  std::shared_ptr<Worksheet> Parent() const;
  bool IsSheetLevel() const;

  // The definition with its leading "=".
  std::string RefersTo() const;
  std::string RefersToR1C1() const;
  // Throws FormulaSyntaxError (1004) for bad text, keeping the old definition.
  void SetRefersTo(const std::string& text);
  void SetRefersToR1C1(const std::string& text);
  const Formula& Definition() const;

  bool Visible() const;
  void SetVisible(bool visible);

  // The range the name refers to, following names to other names, of another open book
  // too; HostError 1004 when it is no reference (=FALSE, a formula, #REF!) or its
  // workbook is not open.
  Range RefersToRange() const;

  void Delete();
  bool IsDeleted() const { return workbook_ == nullptr; }

  // Construction is the workbook's business (Names::Add).
  Name(Workbook* workbook, Worksheet* sheet, std::string name, Formula definition, bool visible);

 private:
  friend class Workbook;
  friend class Worksheet;
  friend class Names;
  friend class CellMove;
  void CheckAlive() const;
  FormulaContext Context() const;

  Workbook* workbook_;
  Worksheet* sheet_;  // null: workbook level
  std::string name_;
  Formula definition_;
  bool visible_;
};

// A view of the names of a workbook (all of them, as the host's Workbook.Names lists
// them, sheet-level ones included) or of one worksheet (its own names only). Cheap to copy.
class Names {
 public:
  Names(Workbook* workbook, Worksheet* sheet) : workbook_(workbook), sheet_(sheet) {}

  int Count() const;
  // 1-based, in the collection's order (sorted by name, as the host lists them).
  std::shared_ptr<Name> Item(int index) const;
  // By name: "name" or "Sheet!name"; HostError 1004 when missing.
  std::shared_ptr<Name> Item(const std::string& name) const;
  std::shared_ptr<Name> Find(const std::string& name) const;  // null when missing
  std::vector<std::shared_ptr<Name>> All() const;

  // Adds the name or redefines it when it exists (its visibility then becomes `visible`,
  // as the host's Add does). "Sheet!name" in a workbook's collection adds a sheet-level
  // name. HostError 1004 for a name the host refuses (empty, spaces, a cell reference...).
  std::shared_ptr<Name> Add(const std::string& name, const std::string& refers_to, bool visible = true);
  std::shared_ptr<Name> AddR1C1(const std::string& name, const std::string& refers_to_r1c1, bool visible = true);

 private:
  Workbook* workbook_;
  Worksheet* sheet_;
};

// True when the host accepts `name` as a defined name: starts with a letter, "_" or "\",
// holds letters, digits, "_", "." and "\" only, and does not read as a cell reference
// (A1, R1C1, R, C).
bool IsValidDefinedName(const std::string& name);

}  // namespace platform
