#include "platform/sheets/names.h"

#include <algorithm>
#include <cctype>

#include "platform/formula/formula_ast.h"
#include "platform/sheets/address.h"
#include "platform/sheets/workbook.h"
#include "platform/values/host_error.h"
#include "platform/values/text.h"

namespace platform {

namespace {

[[noreturn]] void Fail(const std::string& message = "Application-defined or object-defined error") {
  throw HostError(kErrObjectModel, message);
}

// Text for RefersTo: "=..." is a formula; anything else is taken as a text constant.
std::string DefinitionText(const std::string& text) {
  if (!text.empty() && text[0] == '=') return text;
  std::string quoted = "=\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace

bool IsValidDefinedName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  unsigned char first = static_cast<unsigned char>(name[0]);
  if (!(std::isalpha(first) || first == '_' || first == '\\' || first >= 0x80)) return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '_' || c == '.' || c == '\\' || c >= 0x80)) return false;
  // Anything that reads as a cell reference is refused: A1, XFD1048576, R, C, R1C1, RC.
  ParsedAddress parsed;
  if (ParseAddress(name, SheetLimits::Modern(), ReferenceStyle::A1, &parsed)) return false;
  if (ParseAddress(name, SheetLimits::Modern(), ReferenceStyle::R1C1, &parsed)) return false;
  std::string upper = ToUpperAscii(name);
  if (upper == "R" || upper == "C") return false;
  return true;
}

// ---------------------------------------------------------------- Name

Name::Name(Workbook* workbook, Worksheet* sheet, std::string name, Formula definition, bool visible)
    : workbook_(workbook),
      sheet_(sheet),
      name_(std::move(name)),
      definition_(std::move(definition)),
      visible_(visible) {}

void Name::CheckAlive() const {
  if (workbook_ == nullptr || workbook_->IsClosed()) throw HostError(kErrObjectRequired, "Object required");
}

FormulaContext Name::Context() const {
  FormulaContext where;
  if (sheet_ != nullptr) {
    where.sheet = sheet_->name_;
  } else if (auto active = workbook_->ActiveSheet()) {
    where.sheet = active->name_;
  }
  where.workbook = workbook_->Name();
  where.books = &workbook_->BookNaming();
  where.limits = workbook_->Limits();
  return where;
}

std::string Name::FullName() const {
  CheckAlive();
  if (sheet_ == nullptr) return name_;
  return QuoteSheetName(sheet_->name_) + "!" + name_;
}

const std::string& Name::LocalName() const {
  CheckAlive();
  return name_;
}

std::shared_ptr<Worksheet> Name::Parent() const {
  CheckAlive();
  return sheet_ == nullptr ? nullptr : sheet_->shared_from_this();
}

bool Name::IsSheetLevel() const {
  CheckAlive();
  return sheet_ != nullptr;
}

std::string Name::RefersTo() const {
  CheckAlive();
  return definition_.ToA1(Context());
}

std::string Name::RefersToR1C1() const {
  CheckAlive();
  return definition_.ToR1C1(Context());
}

void Name::SetRefersTo(const std::string& text) {
  CheckAlive();
  definition_ = Formula::ParseA1(DefinitionText(text), Context());
  std::string full = FullName();
  workbook_->MarkChanged();
  workbook_->Notify([&](WorkbookObserver& o) { o.OnNameChanged(*workbook_, full); });
}

void Name::SetRefersToR1C1(const std::string& text) {
  CheckAlive();
  definition_ = Formula::ParseR1C1(DefinitionText(text), Context());
  std::string full = FullName();
  workbook_->MarkChanged();
  workbook_->Notify([&](WorkbookObserver& o) { o.OnNameChanged(*workbook_, full); });
}

const Formula& Name::Definition() const {
  CheckAlive();
  return definition_;
}

bool Name::Visible() const {
  CheckAlive();
  return visible_;
}

void Name::SetVisible(bool visible) {
  CheckAlive();
  visible_ = visible;
  workbook_->MarkChanged();
}

Range Name::RefersToRange() const {
  CheckAlive();
  const Name* current = this;
  const Formula* formula = &definition_;
  const FormulaNode* node = &formula->Root();
  for (int depth = 0; depth < 32; ++depth) {
    while (node->kind == FormulaNodeKind::Paren && !node->children.empty()) node = node->children[0].get();
    if (node->kind == FormulaNodeKind::Name) {
      std::shared_ptr<platform::Name> next =
          current->workbook_->ResolveQualifiedName(node->name_workbook, node->name_sheet, node->text, current->sheet_);
      if (next == nullptr) Fail();
      current = next.get();
      formula = &next->definition_;
      node = &formula->Root();
      continue;
    }
    break;
  }
  std::vector<const FormulaNode*> parts;
  std::vector<const FormulaNode*> pending{node};
  while (!pending.empty()) {
    const FormulaNode* n = pending.back();
    pending.pop_back();
    while (n->kind == FormulaNodeKind::Paren && !n->children.empty()) n = n->children[0].get();
    if (n->kind == FormulaNodeKind::Binary && n->binary_operator == BinaryOperator::Union) {
      pending.push_back(n->children[1].get());
      pending.push_back(n->children[0].get());
    } else {
      parts.push_back(n);
    }
  }
  std::shared_ptr<Worksheet> sheet;
  std::vector<Area> areas;
  for (const FormulaNode* n : parts) {
    if (n->kind != FormulaNodeKind::Reference) Fail();
    const ReferenceData& ref = n->reference;
    if (ref.is_ref_error) Fail();
    // A name of another open book refers to that book's cells.
    std::shared_ptr<Workbook> book = current->workbook_->FindBook(ref.workbook);
    if (!book) Fail();
    std::string sheet_name = ref.sheet.empty() ? current->Context().sheet : ref.sheet.str();
    auto found = book->FindWorksheet(sheet_name);
    if (!found || (sheet && found != sheet)) Fail();
    sheet = found;
    areas.push_back(formula->AreaOf(ref));
  }
  if (!sheet) Fail();
  return Range(sheet, std::move(areas));
}

void Name::Delete() {
  CheckAlive();
  workbook_->DeleteName(this);
}

// ---------------------------------------------------------------- Names

int Names::Count() const { return static_cast<int>(All().size()); }

std::vector<std::shared_ptr<Name>> Names::All() const {
  workbook_->CheckAlive();
  if (sheet_ != nullptr) sheet_->CheckAlive();
  std::vector<std::shared_ptr<Name>> result;
  for (const auto& name : workbook_->names_)
    if (sheet_ == nullptr || name->sheet_ == sheet_) result.push_back(name);
  return result;
}

std::shared_ptr<Name> Names::Item(int index) const {
  auto all = All();
  if (index < 1 || index > static_cast<int>(all.size())) Fail();
  return all[index - 1];
}

std::shared_ptr<Name> Names::Find(const std::string& name) const {
  workbook_->CheckAlive();
  size_t bang = name.rfind('!');
  if (bang != std::string::npos) {
    ParsedAddress parsed;
    std::string sheet_text = name.substr(0, bang);
    // "Sheet!name" or "'My Sheet'!name".
    if (sheet_text.size() >= 2 && sheet_text.front() == '\'' && sheet_text.back() == '\'') {
      std::string unquoted;
      for (size_t i = 1; i + 1 < sheet_text.size(); ++i) {
        unquoted += sheet_text[i];
        if (sheet_text[i] == '\'' && i + 2 < sheet_text.size() && sheet_text[i + 1] == '\'') ++i;
      }
      sheet_text = unquoted;
    }
    auto sheet = workbook_->FindWorksheet(sheet_text);
    if (!sheet || (sheet_ != nullptr && sheet.get() != sheet_)) return nullptr;
    return workbook_->FindName(name.substr(bang + 1), sheet.get());
  }
  if (sheet_ != nullptr) return workbook_->FindName(name, sheet_);
  if (auto global = workbook_->FindName(name, nullptr)) return global;
  // The host's Workbook.Names also finds a sheet-level name of the active sheet.
  if (auto active = workbook_->ActiveSheet()) return workbook_->FindName(name, active.get());
  return nullptr;
}

std::shared_ptr<Name> Names::Item(const std::string& name) const {
  auto found = Find(name);
  if (!found) Fail();
  return found;
}

std::shared_ptr<Name> Names::Add(const std::string& name, const std::string& refers_to, bool visible) {
  return workbook_->AddName(sheet_, name, refers_to, false, visible);
}

std::shared_ptr<Name> Names::AddR1C1(const std::string& name, const std::string& refers_to_r1c1, bool visible) {
  return workbook_->AddName(sheet_, name, refers_to_r1c1, true, visible);
}

std::shared_ptr<Name> Workbook::AddName(Worksheet* scope, const std::string& name, const std::string& text, bool r1c1,
                                        bool visible) {
  CheckAlive();
  std::string local = name;
  size_t bang = name.rfind('!');
  if (bang != std::string::npos) {
    std::string sheet_text = name.substr(0, bang);
    if (sheet_text.size() >= 2 && sheet_text.front() == '\'' && sheet_text.back() == '\'')
      sheet_text = sheet_text.substr(1, sheet_text.size() - 2);
    auto sheet = FindWorksheet(sheet_text);
    if (!sheet || (scope != nullptr && sheet.get() != scope)) Fail("The syntax of this name isn't correct.");
    scope = sheet.get();
    local = name.substr(bang + 1);
  }
  if (!IsValidDefinedName(local)) Fail("The syntax of this name isn't correct.");
  auto existing = FindName(local, scope);
  // Parse first, so a bad definition changes nothing.
  FormulaContext where;
  where.sheet = scope != nullptr ? scope->name_ : (ActiveSheet() ? ActiveSheet()->name_ : std::string());
  where.workbook = this->Name();
  where.books = &BookNaming();
  where.limits = limits_;
  std::string definition = DefinitionText(text);
  Formula parsed = r1c1 ? Formula::ParseR1C1(definition, where) : Formula::ParseA1(definition, where);
  std::shared_ptr<platform::Name> result = existing;
  if (existing) {
    existing->definition_ = std::move(parsed);
    existing->visible_ = visible;
  } else {
    result = std::make_shared<platform::Name>(this, scope, local, std::move(parsed), visible);
    InsertSortedName(result);
  }
  std::string full = result->FullName();
  MarkChanged();
  Notify([&](WorkbookObserver& o) { o.OnNameChanged(*this, full); });
  return result;
}

}  // namespace platform
