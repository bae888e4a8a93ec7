#include "platform/calc/calculation_engine.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>

#include "platform/calc/cell_index.h"
#include "platform/calc/workbook_context.h"
#include "platform/formula/formula_ast.h"
#include "platform/values/case_fold.h"
#include "platform/values/host_error.h"
#include "platform/values/text.h"

namespace platform {

namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// Node::order_mark while a calculation orders its formulas and looks for cycles: to be
// put in order, reached (its readers not all finished), finished (searched, until the
// calculation ends); among the formulas FindCyclesAmong looks at.
constexpr uint8_t kToOrder = 1;
constexpr uint8_t kReached = 2;
constexpr uint8_t kFinished = 4;
constexpr uint8_t kAmong = 8;
// Blocks up to this many columns wide are indexed per column in bands of rows; wider
// ones (whole rows, wide tables) go to a short list scanned on every lookup.
constexpr int kNarrowColumns = 16;
constexpr int kBandRows = 1024;
// A narrow area over more bands than this (a whole column, as SUMIF and SUM over a column
// read) listens per column: a band each would cost a thousand entries per column.
constexpr int kTallBands = 8;
// Names that refer to names: deeper chains are taken as a loop and not followed.
constexpr int kMaxNameDepth = 16;

uint64_t PackKey(int a, int b) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

enum class NodeState : uint8_t { Clean, Dirty, Waiting, Evaluating };

// Prints of what a formula reads: 64 bits mixed well enough that two different sets of
// values never print the same in practice.
uint64_t FoldPrint(uint64_t print, uint64_t part) {
  uint64_t x = print ^ (part + 0x9e3779b97f4a7c15ULL + (print << 6) + (print >> 2));
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

uint64_t ValuePrint(const Variant& value) {
  uint64_t part = static_cast<uint64_t>(value.Type()) << 56;
  switch (value.Type()) {
    case VarType::Double:
    case VarType::Date: {
      double number = value.Number();
      if (number == 0.0) number = 0.0;  // -0 shows as 0
      uint64_t bits;
      std::memcpy(&bits, &number, sizeof bits);
      return FoldPrint(part, bits);
    }
    case VarType::String: return FoldPrint(part, std::hash<std::string>()(value.String()));
    case VarType::Boolean: return FoldPrint(part, value.Boolean() ? 1 : 0);
    case VarType::Error: return FoldPrint(part, static_cast<uint64_t>(value.Error()));
    default: return part;
  }
}

// What the search for cycles keeps of a formula while it runs.
struct CycleVisit {
  uint32_t index = 0;  // the order in which the search reached it; 0 while it has not
  uint32_t low = 0;    // the earliest reached formula still open that it leads back to
  bool open = false;   // reached and not yet in a finished component
  bool reads_itself = false;
};

// Tarjan's strongly connected components of what is reachable from `root`, walked with an
// explicit stack (a chain of formulas may be a million long). visit(id) gives a node's
// CycleVisit; successors(id, take) calls take(next) for every node `id` leads to;
// finished(component) is called with each component once it is whole, every component
// after the components it leads to. `counter` and `open` carry over between roots; `walk`
// is room for the walk, kept by the caller (a search may start from each of a million
// formulas).
struct CycleStep {
  uint32_t node;
  uint32_t parent;
  bool leaving;
};
template <typename VisitOf, typename Successors, typename Finished>
void StrongComponents(uint32_t root, uint32_t* counter, std::vector<uint32_t>* open, std::vector<CycleStep>* walk,
                      VisitOf&& visit, Successors&& successors, Finished&& finished) {
  walk->assign(1, {root, kNone, false});
  while (!walk->empty()) {
    const CycleStep step = walk->back();
    walk->pop_back();
    CycleVisit& v = visit(step.node);
    if (step.leaving) {
      const uint32_t low = v.low;
      if (low == v.index) {
        size_t first = open->size();
        while ((*open)[--first] != step.node) {
        }
        for (size_t i = first; i < open->size(); ++i) visit((*open)[i]).open = false;
        finished(std::span<const uint32_t>(open->data() + first, open->size() - first));
        open->resize(first);
      }
      if (step.parent != kNone) {
        CycleVisit& parent = visit(step.parent);
        parent.low = std::min(parent.low, low);
      }
      continue;
    }
    if (v.index != 0) {
      // Reached again along another way: a way back into a component still open.
      if (v.open && step.parent != kNone) {
        CycleVisit& parent = visit(step.parent);
        parent.low = std::min(parent.low, v.index);
      }
      continue;
    }
    v.index = v.low = ++*counter;
    v.open = true;
    open->push_back(step.node);
    walk->push_back({step.node, step.parent, true});
    successors(step.node, [&](uint32_t next) {
      if (next == step.node) {
        visit(next).reads_itself = true;
        return;
      }
      CycleVisit& n = visit(next);
      if (n.index == 0) {
        walk->push_back({next, step.node, false});
      } else if (n.open) {
        CycleVisit& self = visit(step.node);
        self.low = std::min(self.low, n.index);
      }
    });
  }
}

}  // namespace

// The dependency graph: formula cells (nodes), the per-sheet index from areas to the
// nodes that read them, the users of each defined name, and the nodes whose references
// could not be resolved (a sheet or workbook that does not exist yet).
//
// A listener is (node, generation, area). Re-registering or removing a node bumps its
// generation, which turns its old listeners stale without searching for them; stale
// listeners are skipped and swept out when they pile up.
class CalculationEngine::Graph {
 public:
  struct Node {
    Workbook* book = nullptr;
    Worksheet* sheet = nullptr;
    int row = 0;
    int column = 0;
    uint32_t sheet_order = 0;  // its sheet's SheetState::order
    uint32_t generation = 0;
    uint32_t listener_count = 0;
    uint32_t requested_by = kNone;
    NodeState state = NodeState::Clean;
    bool alive = false;
    bool listed = false;  // in dirty_, so it is never listed twice
    bool uses_subtotal = false;
    bool circular = false;
    bool reads_own_cell = false;  // one of the areas it reads holds its own cell
    // Computed from the values its cells showed, not all of them current (a formula entered
    // in manual mode): it may have passed over a formula due, or one on a cycle with it.
    bool provisional = false;
    uint8_t order_mark = 0;  // while a calculation orders its formulas: kToOrder, kReached, ...
  };

  struct Listener {
    uint32_t node;
    uint32_t generation;
    Area area;
  };

  // A block of cells a formula reads; no sheet for a reference or name that leads nowhere
  // (#REF!, a sheet or book not open, a name not defined).
  struct Input {
    Worksheet* sheet;
    Area area;
  };

  struct SheetState {
    Workbook* book = nullptr;
    // When the sheet first held a formula, among all sheets: formulas of several sheets are
    // calculated in this order, the same in every run (their addresses in memory are not).
    uint32_t order = 0;
    CellKeyMap nodes;                                           // (row, column) -> node
    CellReaders cells;                                          // single cells read
    std::unordered_map<uint64_t, std::vector<Listener>> bands;  // (column, row band)
    std::unordered_map<int, std::vector<Listener>> columns;     // column: areas taller than kTallBands bands
    std::vector<Listener> wide;
  };

  explicit Graph(const WorkbookRegistry& registry) : registry_(registry) {}

  std::vector<Node>& Nodes() { return nodes_; }
  const std::vector<Node>& Nodes() const { return nodes_; }
  std::unordered_map<Worksheet*, SheetState>& Sheets() { return sheets_; }

  uint32_t NodeAt(const Worksheet* sheet, int row, int column) const {
    auto s = sheets_.find(const_cast<Worksheet*>(sheet));
    if (s == sheets_.end()) return kNone;
    const uint32_t* n = s->second.nodes.Find(row, column);
    return n == nullptr ? kNone : *n;
  }

  bool Valid(uint32_t id, uint32_t generation) const {
    return id < nodes_.size() && nodes_[id].alive && nodes_[id].generation == generation;
  }

  // Adds (or re-registers) the formula cell at (row, column) and marks it dirty.
  uint32_t AddFormula(Worksheet& sheet, int row, int column) {
    SheetState& state = StateOf(sheet);
    uint32_t id;
    if (const uint32_t* found = state.nodes.Find(row, column)) {
      id = *found;
    } else {
      id = Allocate();
      state.nodes.Insert(row, column, id);
      Node& node = nodes_[id];
      node.book = state.book;
      node.sheet = &sheet;
      node.sheet_order = state.order;
      node.row = row;
      node.column = column;
      node.alive = true;
    }
    Register(id);
    MarkDirty(id);
    return id;
  }

  void RemoveNode(uint32_t id) {
    Node& node = nodes_[id];
    if (!node.alive) return;
    Invalidate(node);
    node.alive = false;
    node.state = NodeState::Clean;
    auto s = sheets_.find(node.sheet);
    if (s != sheets_.end()) s->second.nodes.Erase(node.row, node.column);
    free_.push_back(id);
  }

  // Removes every node of `sheet` and its index; other nodes' listeners on it go too.
  void DropSheet(Worksheet* sheet) {
    auto s = sheets_.find(sheet);
    if (s == sheets_.end()) return;
    std::vector<uint32_t> ids;
    s->second.nodes.ForEach([&](int, int, uint32_t id) { ids.push_back(id); });
    for (uint32_t id : ids) RemoveNode(id);
    sheets_.erase(sheet);
  }

  // Computes the node's dependencies afresh from its cell's formula.
  void Register(uint32_t id) {
    Invalidate(nodes_[id]);
    Node& node = nodes_[id];
    node.uses_subtotal = false;
    node.circular = false;
    node.reads_own_cell = false;
    const Cell* cell = node.sheet->CellAt(node.row, node.column);
    if (cell == nullptr || !cell->HasFormula()) return;
    Scope scope{node.book, node.sheet, false, 0, cell->formula.get()};
    bool unresolved = false;
    Collect(cell->formula->Root(), scope, id, &unresolved);
    for (const Area& area : TableFrame(node, *cell->formula)) AddListener(*node.sheet, area, id);
    if (unresolved) unresolved_.push_back({id, nodes_[id].generation});
    MaybeSweep();
  }

  // A data table reads, beside its input cells, the row above it and the column to its
  // left: the values it is tabulated over and the formulas it tabulates. None for any
  // other formula.
  static std::vector<Area> TableFrame(const Node& node, const Formula& formula) {
    std::vector<Area> frame;
    const FormulaBlockPlace* place = formula.Block();
    if (place == nullptr || place->block->kind != FormulaBlock::Kind::DataTable) return frame;
    const Area cells = place->Cells(node.row, node.column);
    if (cells.top > 1) frame.push_back({cells.top - 1, std::max(cells.left - 1, 1), cells.top - 1, cells.right});
    if (cells.left > 1) frame.push_back({cells.top, cells.left - 1, cells.bottom, cells.left - 1});
    return frame;
  }

  // What the node's formula reads, in the order it mentions it, as registering it finds.
  void InputsOf(uint32_t id, std::vector<Input>* inputs) {
    inputs->clear();
    const Node& node = nodes_[id];
    const Cell* cell = node.sheet->CellAt(node.row, node.column);
    if (cell == nullptr || !cell->HasFormula()) return;
    bool unresolved = false;
    Collect(cell->formula->Root(), Scope{node.book, node.sheet, false, 0, cell->formula.get()}, kNone, &unresolved,
            inputs);
    for (const Area& area : TableFrame(node, *cell->formula)) inputs->push_back({node.sheet, area});
  }

  // Every node that reads one of `ids`, transitively, with `ids` themselves.
  std::vector<uint32_t> ReadersFrom(std::vector<uint32_t> ids) {
    std::unordered_set<uint32_t> seen(ids.begin(), ids.end());
    std::vector<uint32_t> pending = ids;
    while (!pending.empty()) {
      const Node& node = nodes_[pending.back()];
      pending.pop_back();
      ForEachListener(node.sheet, Area::Cell(node.row, node.column), [&](uint32_t reader) {
        if (seen.insert(reader).second) {
          ids.push_back(reader);
          pending.push_back(reader);
        }
      });
    }
    return ids;
  }

  // Marks the node dirty and every formula that reads it, transitively.
  void MarkDirty(uint32_t id) {
    std::vector<uint32_t>& pending = ScratchPending();
    Push(id, &pending);
    Propagate(&pending);
  }
  // Marks dirty every formula reading `area` of `sheet`, transitively; `only_subtotal`
  // restricts the first step to SUBTOTAL users (hidden rows matter to no one else).
  void MarkAreaDirty(Worksheet* sheet, const Area& area, bool only_subtotal = false) {
    std::vector<uint32_t>& pending = ScratchPending();
    ForEachListener(sheet, area, [&](uint32_t id) {
      if (!only_subtotal || nodes_[id].uses_subtotal) Push(id, &pending);
    });
    Propagate(&pending);
  }

  // Calls visit(node) for every live node that reads anything on `sheet`, once for each
  // area it reads there.
  template <typename Visit>
  void ForEachReader(Worksheet* sheet, Visit&& visit) const {
    auto s = sheets_.find(sheet);
    if (s == sheets_.end()) return;
    auto take = [&](uint32_t node, uint32_t generation) {
      if (Valid(node, generation)) visit(node);
    };
    s->second.cells.ForEach([&](int, int, uint32_t node, uint32_t generation) { take(node, generation); });
    for (const auto& [key, list] : s->second.bands)
      for (const Listener& l : list) take(l.node, l.generation);
    for (const auto& [column, list] : s->second.columns)
      for (const Listener& l : list) take(l.node, l.generation);
    for (const Listener& l : s->second.wide) take(l.node, l.generation);
  }

  // Every node that reads anything on `sheet` (each once).
  std::vector<uint32_t> ReadersOf(Worksheet* sheet) {
    std::vector<uint32_t> ids;
    std::unordered_set<uint32_t> seen;
    ForEachReader(sheet, [&](uint32_t node) {
      if (seen.insert(node).second) ids.push_back(node);
    });
    return ids;
  }

  // Nodes that mention a sheet, workbook or name that did not exist when registered.
  std::vector<uint32_t> TakeUnresolved() {
    std::vector<uint32_t> ids;
    for (const auto& [id, generation] : unresolved_)
      if (Valid(id, generation)) ids.push_back(id);
    unresolved_.clear();
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
  }
  void AddUnresolved(uint32_t id) { unresolved_.push_back({id, nodes_[id].generation}); }

  // The formulas that look `local_name` up in `book`; with `from`, only those that look
  // it up from that sheet (a sheet-level name of `from` means nothing elsewhere). The
  // users returned are forgotten here: registering them again records them afresh.
  std::vector<uint32_t> UsersOfName(Workbook* book, const std::string& local_name, const Worksheet* from) {
    std::vector<uint32_t> ids;
    auto it = name_users_.find(NameKey(book, local_name));
    if (it == name_users_.end()) return ids;
    std::erase_if(it->second, [&](const NameUser& user) {
      if (!Valid(user.node, user.generation)) return true;
      if (from != nullptr && user.from != from) return false;
      ids.push_back(user.node);
      return true;
    });
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
  }

  // Dirty nodes, oldest first. The list holds each node once, and may hold nodes that
  // have since been computed: they are dropped here, or by CompactDirty once they pile up.
  std::vector<uint32_t> TakeDirty() {
    std::vector<uint32_t> ids;
    ids.swap(dirty_);
    for (uint32_t id : ids) nodes_[id].listed = false;
    std::erase_if(ids, [&](uint32_t id) { return !nodes_[id].alive || nodes_[id].state != NodeState::Dirty; });
    compacted_size_ = 0;
    return ids;
  }
  void KeepDirty(const std::vector<uint32_t>& ids) {
    for (uint32_t id : ids)
      if (nodes_[id].alive && nodes_[id].state == NodeState::Dirty) List(id);
  }
  // Called after every calculation, which may be after every single cell entered in
  // manual mode: the list is swept only when it has doubled since the last sweep, so the
  // sweeps cost O(1) per listing whatever order formulas are entered in.
  void CompactDirty() {
    if (dirty_.size() < 2 * compacted_size_ + 64) return;
    std::erase_if(dirty_, [&](uint32_t id) {
      Node& node = nodes_[id];
      if (node.alive && node.state == NodeState::Dirty) return false;
      node.listed = false;
      return true;
    });
    compacted_size_ = dirty_.size();
  }
  size_t DirtyCount() const {
    size_t count = 0;
    for (const Node& n : nodes_)
      if (n.alive && n.state == NodeState::Dirty) ++count;
    return count;
  }

  // Reorders `stack` (evaluated from its back) so that every dirty formula on it comes
  // after the dirty formulas it reads, as far as the index of what each reads tells:
  // a chain is then evaluated once per formula, whichever way it runs down the sheet,
  // instead of each formula meeting its precedent dirty, waiting and being evaluated
  // again. Formulas that do not depend on one another keep the order they had. Nodes that
  // are not dirty are dropped (there is nothing to evaluate), and so are the formulas on
  // a cycle, which go to `on_cycle` (see FindCyclesFrom). Reads the index only: what is
  // found while evaluating (a reference the index does not hold) is still ordered by the
  // evaluation loop.
  void OrderByDependencies(std::vector<uint32_t>* stack, std::vector<uint32_t>* on_cycle) {
    // Most books have no cycle: a plain walk in depth that notes a way back orders them,
    // and only a book where it meets one is searched for its cycles.
    if (OrderWithoutCycles(stack)) return;
    for (uint32_t id : *stack)
      if (nodes_[id].alive && nodes_[id].state == NodeState::Dirty) nodes_[id].order_mark = kToOrder;
    std::vector<uint32_t> finished;
    finished.reserve(stack->size());
    // Components come out after everything that reads them: evaluated from the end of
    // the list, precedents come first, and of two unrelated formulas the one that was due
    // first still comes first.
    const auto take = [&](uint32_t id) {
      if (nodes_[id].order_mark == kToOrder) finished.push_back(id);
      nodes_[id].order_mark = 0;
    };
    for (uint32_t root : *stack)
      if (nodes_[root].order_mark == kToOrder && !Searched(root)) SearchCycles(root, take, on_cycle);
    for (uint32_t id : *stack) nodes_[id].order_mark = 0;  // those on a cycle
    for (uint32_t id : *on_cycle) nodes_[id].order_mark = 0;
    stack->swap(finished);
  }

  // Whether FindCyclesFrom or OrderByDependencies has looked at the node since the last
  // ForgetCycleSearch.
  bool Searched(uint32_t id) const {
    return (nodes_[id].order_mark & kFinished) || (id < visits_.size() && visits_[id].index != 0);
  }

  // Adds to `on_cycle` the formulas on a cycle with `id` or with a formula it leads to,
  // among those waiting for a calculation (each must be looked at before it is evaluated).
  // A formula is on a cycle when it reads its own value, directly or through others, as
  // the graph tells, whatever values the formulas show: which cells a formula's
  // evaluation reaches hangs on what it meets first (SUM stops at the first error, IF
  // reads one branch), and so on the order in which the formulas were calculated.
  void FindCyclesFrom(uint32_t id, std::vector<uint32_t>* on_cycle) {
    SearchCycles(id, [&](uint32_t reached) { nodes_[reached].order_mark = 0; }, on_cycle);
    for (uint32_t reached : *on_cycle) nodes_[reached].order_mark = 0;
  }

  // Adds to `on_cycle` the formulas of `ids` that read themselves: all a formula computed
  // from the values its cells show can know of a cycle.
  void FindFormulasReadingThemselves(const std::vector<uint32_t>& ids, std::vector<uint32_t>* on_cycle) {
    for (uint32_t id : ids) {
      const Node& node = nodes_[id];
      if (node.alive && node.state == NodeState::Dirty && node.reads_own_cell)
        RefineCycles(std::span<const uint32_t>(&id, 1), [](uint32_t) {}, on_cycle);
    }
  }

  // Adds to `on_cycle` the formulas on a cycle among `ids`, formulas just computed from
  // what their cells showed: entered together, all of a cycle may have been computed
  // without meeting one another.
  void FindCyclesAmong(const std::vector<uint32_t>& ids, std::vector<uint32_t>* on_cycle) {
    for (uint32_t id : ids) nodes_[id].order_mark = kAmong;
    for (uint32_t id : ids)
      if (!Searched(id))
        SearchCycles(
            id, [&](uint32_t reader) { return nodes_[reader].order_mark == kAmong; }, false, [](uint32_t) {},
            on_cycle);
    for (uint32_t id : ids) nodes_[id].order_mark = 0;
  }

  // Ends a calculation's search for cycles.
  void ForgetCycleSearch() {
    for (uint32_t id : searched_) {
      if (id < visits_.size()) visits_[id] = CycleVisit();
      nodes_[id].order_mark = 0;
    }
    searched_.clear();
    cycle_counter_ = 0;
  }

  // Sorts `ids` for evaluation from the back: by sheet, then row, then column, the last
  // first. A Calculate after a long entry sorts every formula entered, and they mostly
  // come in order already, top first or bottom first: the list is turned round when it
  // runs the other way and sorted by insertion, which costs next to nothing on a list in
  // order or nearly so, and needs no room beside it (fresh memory for a million entries
  // costs more than sorting them); a list far from order goes to a full sort instead.
  // Live formulas stand in different places, so no two are equal and turning the list
  // round loses no order that matters.
  void OrderBySheetAndPlace(std::vector<uint32_t>* ids) const {
    const auto before = [&](uint32_t a, uint32_t b) {
      const Node& x = nodes_[a];
      const Node& y = nodes_[b];
      if (x.sheet_order != y.sheet_order) return x.sheet_order > y.sheet_order;
      if (x.row != y.row) return x.row > y.row;
      return x.column > y.column;
    };
    std::vector<uint32_t>& list = *ids;
    if (before(list.back(), list.front())) std::reverse(list.begin(), list.end());
    size_t moves = 0;
    const size_t move_budget = 4 * list.size() + 64;
    for (size_t i = 1; i < list.size() && moves <= move_budget; ++i) {
      const uint32_t id = list[i];
      size_t j = i;
      for (; j > 0 && before(id, list[j - 1]); --j) list[j] = list[j - 1];
      list[j] = id;
      moves += i - j;
    }
    if (moves > move_budget) std::stable_sort(list.begin(), list.end(), before);
  }

  template <typename F>
  void ForEachListener(Worksheet* sheet, const Area& changed, F&& visit) {
    auto s = sheets_.find(sheet);
    if (s == sheets_.end()) return;
    SheetState& state = s->second;
    auto check = [&](const std::vector<Listener>& list) {
      for (const Listener& l : list)
        if (Valid(l.node, l.generation) && l.area.Intersects(changed)) visit(l.node);
    };
    // A single cell read is listed under that cell: found there, it is inside `changed`.
    const auto check_cell_reader = [&](uint32_t node, uint32_t generation) {
      if (Valid(node, generation)) visit(node);
    };
    if (changed.Count() <= static_cast<long long>(state.cells.size())) {
      for (int r = changed.top; r <= changed.bottom; ++r)
        for (int c = changed.left; c <= changed.right; ++c) state.cells.ForEachAt(r, c, check_cell_reader);
    } else {
      state.cells.ForEach([&](int row, int column, uint32_t node, uint32_t generation) {
        if (changed.Contains(row, column)) check_cell_reader(node, generation);
      });
    }
    const int first_band = changed.top / kBandRows, last_band = changed.bottom / kBandRows;
    const long long probes = static_cast<long long>(changed.Columns()) * (last_band - first_band + 1);
    if (probes <= static_cast<long long>(state.bands.size())) {
      for (int c = changed.left; c <= changed.right; ++c)
        for (int b = first_band; b <= last_band; ++b)
          if (auto it = state.bands.find(PackKey(c, b)); it != state.bands.end()) check(it->second);
    } else {
      for (const auto& [key, list] : state.bands) check(list);
    }
    if (changed.Columns() <= static_cast<int>(state.columns.size())) {
      for (int c = changed.left; c <= changed.right; ++c)
        if (auto it = state.columns.find(c); it != state.columns.end()) check(it->second);
    } else {
      for (const auto& [column, list] : state.columns) check(list);
    }
    check(state.wide);
  }

  SheetState& StateOf(Worksheet& sheet) {
    SheetState& state = sheets_[&sheet];
    if (state.book == nullptr) {
      state.book = &sheet.Book();
      state.order = next_sheet_order_++;
    }
    return state;
  }

 private:
  struct Scope {
    Workbook* book;         // whose unqualified references and names these are
    Worksheet* sheet;       // the sheet unqualified references mean
    bool relative_is_wide;  // inside a name: relative parts move with the user's cell
    int depth;
    const Formula* formula;  // whose tree is walked: it places the tree's references
  };
  struct PendingFormulaNode {
    const FormulaNode* node;
    Scope scope;
  };

  // Which readers the search for cycles follows: formulas due for calculation, those a
  // calculation found on a cycle (a cycle broken makes all its formulas due again), and
  // those computed from what their cells showed: one the search reaches reads a formula
  // due, and is due again itself.
  bool InCycleSearch(uint32_t id) const {
    const Node& node = nodes_[id];
    return node.alive &&
           (node.state == NodeState::Dirty || node.state == NodeState::Waiting || node.circular || node.provisional);
  }

  // The search of FindCyclesFrom; the formulas not on a cycle go to `take`, each after
  // the formulas that read it.
  template <typename Take>
  void SearchCycles(uint32_t root, Take&& take, std::vector<uint32_t>* on_cycle) {
    SearchCycles(
        root, [&](uint32_t reader) { return InCycleSearch(reader) && !(nodes_[reader].order_mark & kFinished); },
        true, take, on_cycle);
  }

  // The order of OrderByDependencies by a plain walk in depth along "is read by", which
  // follows the readers the search for cycles follows; false, with `stack` as it was, when
  // it meets a way back to a formula not finished or a formula reading itself.
  bool OrderWithoutCycles(std::vector<uint32_t>* stack) {
    for (uint32_t id : *stack)
      if (nodes_[id].alive && nodes_[id].state == NodeState::Dirty) nodes_[id].order_mark = kToOrder;
    std::vector<uint32_t> finished, made_due;
    finished.reserve(stack->size());
    const size_t searched_before = searched_.size();
    std::vector<std::pair<uint32_t, bool>>& walk = order_walk_;  // (node, its readers all finished)
    bool way_back = false;
    // A formula finishes after everything that reads it, so the finishing order,
    // evaluated from its end, puts precedents first.
    for (uint32_t root : *stack) {
      if (way_back) break;
      if (nodes_[root].order_mark != kToOrder) continue;
      walk.assign(1, {root, false});
      while (!walk.empty() && !way_back) {
        const auto [id, readers_done] = walk.back();
        walk.pop_back();
        Node& node = nodes_[id];
        if (readers_done) {
          if (node.order_mark & kToOrder) finished.push_back(id);
          node.order_mark = kFinished;
          continue;
        }
        if (node.order_mark & (kReached | kFinished)) continue;
        if (node.provisional && node.state == NodeState::Clean) {
          // Computed from what its cells showed, it reads a formula due: due again.
          node.provisional = false;
          node.state = NodeState::Dirty;
          node.order_mark = kToOrder;
          List(id);
          made_due.push_back(id);
        }
        node.order_mark |= kReached;
        searched_.push_back(id);
        walk.push_back({id, true});
        ForEachListener(node.sheet, Area::Cell(node.row, node.column), [&](uint32_t reader) {
          const uint8_t mark = nodes_[reader].order_mark;
          if (reader == id || (mark & kReached)) {
            way_back = true;
          } else if (!(mark & kFinished) && InCycleSearch(reader)) {
            walk.push_back({reader, false});
          }
        });
      }
    }
    if (way_back) {
      for (size_t i = searched_before; i < searched_.size(); ++i) nodes_[searched_[i]].order_mark = 0;
      searched_.resize(searched_before);
      stack->insert(stack->end(), made_due.begin(), made_due.end());
      return false;
    }
    stack->swap(finished);
    return true;
  }
  // The same, following the readers `follow` takes; `due_again`: a formula computed from
  // what its cells showed that the search reaches is due again.
  template <typename Follow, typename Take>
  void SearchCycles(uint32_t root, Follow&& follow, bool due_again, Take&& take, std::vector<uint32_t>* on_cycle) {
    if (visits_.size() < nodes_.size()) visits_.resize(nodes_.size());
    StrongComponents(
        root, &cycle_counter_, &cycle_open_, &cycle_walk_, [&](uint32_t id) -> CycleVisit& { return visits_[id]; },
        [&](uint32_t id, auto&& next) {
          const Node& node = nodes_[id];
          ForEachListener(node.sheet, Area::Cell(node.row, node.column), [&](uint32_t reader) {
            if (reader == id || follow(reader)) next(reader);
          });
        },
        [&](std::span<const uint32_t> component) {
          searched_.insert(searched_.end(), component.begin(), component.end());
          for (uint32_t id : component) {
            Node& node = nodes_[id];
            if (!due_again || !node.provisional || node.state != NodeState::Clean) continue;
            node.provisional = false;
            node.state = NodeState::Dirty;
            node.order_mark = kToOrder;
            List(id);
          }
          if (component.size() == 1 && !visits_[component[0]].reads_itself) return take(component[0]);
          RefineCycles(component, take, on_cycle);
        });
  }

  // The index may hold more than a formula reads as values (a whole sheet for a name's
  // relative reference, the cell whose place alone CELL asks): the formulas of a
  // component it found are on a cycle only as far as what they read as values tells.
  // Those go to `on_cycle`, the rest to `take`, each after the formulas that read it.
  template <typename Take>
  void RefineCycles(std::span<const uint32_t> component, Take&& take, std::vector<uint32_t>* on_cycle) {
    const uint32_t count = static_cast<uint32_t>(component.size());
    std::unordered_map<uint32_t, uint32_t> local;
    for (uint32_t i = 0; i < count; ++i) local.emplace(component[i], i);
    std::vector<std::vector<uint32_t>> readers(count);
    std::vector<Input> inputs;
    for (uint32_t i = 0; i < count; ++i) {
      ValueInputsOf(component[i], &inputs);
      for (const Input& input : inputs) {
        if (input.sheet == nullptr) continue;
        const Area& area = input.area;
        if (area.Count() <= static_cast<long long>(count)) {
          for (int r = area.top; r <= area.bottom; ++r)
            for (int c = area.left; c <= area.right; ++c)
              if (auto it = local.find(NodeAt(input.sheet, r, c)); it != local.end()) readers[it->second].push_back(i);
        } else {
          for (uint32_t j = 0; j < count; ++j) {
            const Node& read = nodes_[component[j]];
            if (read.sheet == input.sheet && area.Contains(read.row, read.column)) readers[j].push_back(i);
          }
        }
      }
    }
    std::vector<CycleVisit> visits(count);
    std::vector<uint32_t> open;
    std::vector<CycleStep> walk;
    uint32_t counter = 0;
    for (uint32_t i = 0; i < count; ++i) {
      if (visits[i].index != 0) continue;
      StrongComponents(
          i, &counter, &open, &walk, [&](uint32_t j) -> CycleVisit& { return visits[j]; },
          [&](uint32_t j, auto&& next) {
            for (uint32_t reader : readers[j]) next(reader);
          },
          [&](std::span<const uint32_t> part) {
            const bool cycle = part.size() > 1 || visits[part[0]].reads_itself;
            for (uint32_t j : part) {
              if (cycle)
                on_cycle->push_back(component[j]);
              else
                take(component[j]);
            }
          });
    }
  }

  // What the node's formula reads as values: as InputsOf, without the cells whose place
  // alone it asks (CELL's "address", "row" and "col" of a reference) and without a
  // name's relative references, which the index takes as the whole sheet.
  void ValueInputsOf(uint32_t id, std::vector<Input>* inputs) {
    values_only_ = true;
    InputsOf(id, inputs);
    values_only_ = false;
  }

  // CELL asking only the place of the cell it is given.
  static bool AsksOnlyPlace(const FormulaNode& f) {
    if (f.text != "CELL" || f.children.size() != 2 || f.children[0]->kind != FormulaNodeKind::String ||
        f.children[1]->kind != FormulaNodeKind::Reference)
      return false;
    const std::string& info = f.children[0]->text;
    return EqualsFoldingCase(info, "address") || EqualsFoldingCase(info, "row") || EqualsFoldingCase(info, "col");
  }

  // The list of nodes still to mark, kept between calls: marking runs for every cell
  // entered, and most calls mark a node or two.
  std::vector<uint32_t>& ScratchPending() {
    pending_.clear();
    return pending_;
  }

  uint32_t Allocate() {
    if (!free_.empty()) {
      uint32_t id = free_.back();
      free_.pop_back();
      Node& node = nodes_[id];
      const uint32_t generation = node.generation + 1;
      const bool listed = node.listed;
      node = Node();
      node.generation = generation;
      node.listed = listed;
      return id;
    }
    nodes_.emplace_back();
    return static_cast<uint32_t>(nodes_.size() - 1);
  }

  void Invalidate(Node& node) {
    ++node.generation;
    stale_listeners_ += node.listener_count;
    node.listener_count = 0;
  }

  void Push(uint32_t id, std::vector<uint32_t>* pending) {
    Node& node = nodes_[id];
    if (!node.alive || node.state == NodeState::Dirty) return;
    node.state = NodeState::Dirty;
    List(id);
    pending->push_back(id);
  }

  void List(uint32_t id) {
    Node& node = nodes_[id];
    if (node.listed) return;
    node.listed = true;
    dirty_.push_back(id);
  }

  void Propagate(std::vector<uint32_t>* pending) {
    while (!pending->empty()) {
      const uint32_t id = pending->back();
      pending->pop_back();
      const Node& node = nodes_[id];
      ForEachListener(node.sheet, Area::Cell(node.row, node.column), [&](uint32_t reader) { Push(reader, pending); });
    }
  }

  Workbook* ResolveBook(Workbook* home, const std::string& name) const {
    if (name.empty() || EqualsFoldingCase(name, home->Name())) return home;
    std::shared_ptr<Workbook> book = home->Links().empty() ? registry_.Find(name) : OpenLinkedBook(*home, name);
    return book ? book.get() : nullptr;
  }

  static Worksheet* LiveSheet(Workbook* book, const std::string& name) {
    if (book == nullptr || book->IsClosed()) return nullptr;
    std::shared_ptr<Worksheet> sheet = book->FindWorksheet(name);
    return sheet && !sheet->IsDeleted() ? sheet.get() : nullptr;
  }

  static std::string NameKey(const Workbook* book, const std::string& name) {
    return std::to_string(reinterpret_cast<uintptr_t>(book)) + "|" + ToLowerAscii(name);
  }

  // Records what the formula `root` reads: for the node `id`, and into `inputs` when
  // given (with no node, only there). Walks with its own stack: a long chain of operators
  // makes a tree thousands of levels deep.
  void Collect(const FormulaNode& root, const Scope& root_scope, uint32_t id, bool* unresolved,
               std::vector<Input>* inputs = nullptr) {
    std::vector<PendingFormulaNode>& pending = collect_pending_;  // reused: formulas are registered one by one
    pending.clear();
    pending.push_back({&root, root_scope});
    // The names followed, alive until their definitions are walked.
    std::vector<std::shared_ptr<Name>> followed;
    while (!pending.empty()) {
      const PendingFormulaNode item = pending.back();
      pending.pop_back();
      CollectNode(*item.node, item.scope, id, unresolved, &pending, &followed, inputs);
    }
  }

  template <typename PendingList>
  void CollectNode(const FormulaNode& f, const Scope& scope, uint32_t id, bool* unresolved, PendingList* pending,
                   std::vector<std::shared_ptr<Name>>* followed, std::vector<Input>* inputs) {
    const auto nowhere = [&] {
      if (inputs != nullptr) inputs->push_back({nullptr, Area{}});
    };
    switch (f.kind) {
      case FormulaNodeKind::Reference: {
        const ReferenceData& ref = f.reference;
        if (ref.is_ref_error) return nowhere();
        Workbook* book = ResolveBook(scope.book, ref.workbook);
        Worksheet* sheet = ref.sheet.empty() && book == scope.book ? scope.sheet : LiveSheet(book, ref.sheet);
        if (sheet == nullptr) {
          *unresolved = true;
          return nowhere();
        }
        Area area = scope.formula->AreaOf(ref);
        const bool relative = !ref.top_absolute || !ref.left_absolute || !ref.bottom_absolute || !ref.right_absolute;
        // A name's relative reference moves with the cell that uses the name: take the
        // whole sheet rather than guess.
        if (scope.relative_is_wide && relative) {
          if (values_only_) return;
          area = Area{1, 1, sheet->Limits().max_rows, sheet->Limits().max_columns};
        }
        if (inputs != nullptr) inputs->push_back({sheet, area});
        if (id != kNone) {
          AddListener(*sheet, area, id);
          Node& node = nodes_[id];
          if (sheet == node.sheet && area.Contains(node.row, node.column)) node.reads_own_cell = true;
        }
        return;
      }
      case FormulaNodeKind::Name: {
        Workbook* book = ResolveBook(scope.book, f.name_workbook);
        if (book == nullptr || book->IsClosed()) {
          *unresolved = true;
          return nowhere();
        }
        // The sheet the name is looked up from: the one it is qualified with, else the
        // using formula's own sheet (for a name of the same book).
        Worksheet* from = book == scope.book ? scope.sheet : nullptr;
        if (!f.name_sheet.empty()) {
          from = LiveSheet(book, f.name_sheet);
          if (from == nullptr) {
            // 'Accounts Book1'!lstPeriods: no such sheet, so a name of that other open
            // book, as evaluation reads it.
            Workbook* other = f.name_workbook.empty() ? ResolveBook(scope.book, f.name_sheet) : nullptr;
            if (other == nullptr || other == scope.book || other->IsClosed()) {
              *unresolved = true;
              return nowhere();
            }
            book = other;
          }
        }
        if (id != kNone) name_users_[NameKey(book, f.text)].push_back({id, nodes_[id].generation, from});
        std::shared_ptr<Name> name = book->ResolveName(f.text, from);
        if (!name || name->IsDeleted() || scope.depth >= kMaxNameDepth) return nowhere();
        Worksheet* owner = name->IsSheetLevel() ? name->Parent().get() : from;
        if (owner == nullptr || owner->IsDeleted() || &owner->Book() != book) {
          // A workbook-level name of another book used without a sheet: its unqualified
          // references cannot be placed; follow only its qualified ones.
          owner = nullptr;
        }
        pending->push_back(
            {&name->Definition().Root(), Scope{book, owner, true, scope.depth + 1, &name->Definition()}});
        followed->push_back(std::move(name));
        return;
      }
      case FormulaNodeKind::Function:
        if (f.text == "SUBTOTAL" && id != kNone) nodes_[id].uses_subtotal = true;
        if (values_only_ && AsksOnlyPlace(f)) {
          pending->push_back({f.children[0].get(), scope});
          return;
        }
        break;
      default: break;
    }
    for (auto child = f.children.rbegin(); child != f.children.rend(); ++child)
      pending->push_back({child->get(), scope});
  }

  void AddListener(Worksheet& sheet, const Area& area, uint32_t id) {
    SheetState& state = StateOf(sheet);
    Node& node = nodes_[id];
    const Listener listener{id, node.generation, area};
    const uint32_t before = node.listener_count;
    if (area.Count() == 1) {
      state.cells.Add(area.top, area.left, id, node.generation);
      ++node.listener_count;
    } else if (area.Columns() <= kNarrowColumns && area.bottom / kBandRows - area.top / kBandRows >= kTallBands) {
      for (int c = area.left; c <= area.right; ++c) {
        state.columns[c].push_back(listener);
        ++node.listener_count;
      }
    } else if (area.Columns() <= kNarrowColumns) {
      for (int c = area.left; c <= area.right; ++c)
        for (int b = area.top / kBandRows; b <= area.bottom / kBandRows; ++b) {
          state.bands[PackKey(c, b)].push_back(listener);
          ++node.listener_count;
        }
    } else {
      state.wide.push_back(listener);
      ++node.listener_count;
    }
    live_listeners_ += node.listener_count - before;
  }

  // Sweeps stale listeners out once they outnumber the live ones.
  void MaybeSweep() {
    if (stale_listeners_ < 65536 || stale_listeners_ < live_listeners_ / 2) return;
    auto sweep = [&](std::vector<Listener>& list) {
      std::erase_if(list, [&](const Listener& l) { return !Valid(l.node, l.generation); });
    };
    size_t live = 0;
    for (auto& [sheet, state] : sheets_) {
      live += state.cells.Sweep([&](uint32_t node, uint32_t generation) { return Valid(node, generation); });
      for (auto it = state.bands.begin(); it != state.bands.end();) {
        sweep(it->second);
        live += it->second.size();
        it = it->second.empty() ? state.bands.erase(it) : std::next(it);
      }
      for (auto it = state.columns.begin(); it != state.columns.end();) {
        sweep(it->second);
        live += it->second.size();
        it = it->second.empty() ? state.columns.erase(it) : std::next(it);
      }
      sweep(state.wide);
      live += state.wide.size();
    }
    for (auto it = name_users_.begin(); it != name_users_.end();) {
      std::erase_if(it->second, [&](const NameUser& user) { return !Valid(user.node, user.generation); });
      it = it->second.empty() ? name_users_.erase(it) : std::next(it);
    }
    live_listeners_ = live;
    stale_listeners_ = 0;
  }

  const WorkbookRegistry& registry_;
  std::vector<Node> nodes_;
  std::vector<uint32_t> free_;
  std::unordered_map<Worksheet*, SheetState> sheets_;
  uint32_t next_sheet_order_ = 0;
  // A formula that looks a name up, and the sheet it looks it up from (null: the
  // workbook's names only).
  struct NameUser {
    uint32_t node;
    uint32_t generation;
    const Worksheet* from;
  };
  std::unordered_map<std::string, std::vector<NameUser>> name_users_;
  std::vector<std::pair<uint32_t, uint32_t>> unresolved_;
  std::vector<uint32_t> dirty_;
  std::vector<uint32_t> pending_;
  std::vector<PendingFormulaNode> collect_pending_;
  bool values_only_ = false;  // Collect leaves out what is read for its place alone
  // The search for cycles of one calculation: see FindCyclesFrom.
  std::vector<CycleVisit> visits_;
  std::vector<uint32_t> searched_;
  std::vector<uint32_t> cycle_open_;
  std::vector<CycleStep> cycle_walk_;
  std::vector<std::pair<uint32_t, bool>> order_walk_;
  uint32_t cycle_counter_ = 0;
  size_t compacted_size_ = 0;
  size_t live_listeners_ = 0;
  size_t stale_listeners_ = 0;
};

// The evaluator's view while the engine calculates: reading a dirty formula cell either
// notes it as needed first (the reader is evaluated again once it is current) or, for a
// formula entered in manual mode, reads the value it shows; reading a formula that is
// waiting for the reader is a circular reference.
class CalculationEngine::Context : public WorkbookEvaluationContext {
 public:
  Context(const WorkbookRegistry& registry, Workbook& home, Graph& graph, const std::vector<Workbook*>& books)
      : WorkbookEvaluationContext(registry, home), graph_(graph), books_(books) {}

  void Begin(bool compute_precedents) {
    compute_precedents_ = compute_precedents;
    missing.clear();
    cycle_target = kNone;
    read_dirty = false;
  }

  std::vector<uint32_t> missing;
  uint32_t cycle_target = kNone;
  bool read_dirty = false;

  // A formula's own cell, found beside the cells read last: a column calculated in order
  // reads each row's neighbour and then the next row's formula.
  const Cell* FormulaCell(const Worksheet& sheet, int row, int column) { return Lookup(sheet, row, column); }

  // Folds what the cells of `area` show into `print`, each with its place in the area, as
  // a formula reads them (a dirty formula cell is noted as needed first). The reading
  // formula's own cell is left out, and a formula waiting for it is read as it shows: a
  // print of what a formula reads is no calculation, and meets no circular reference.
  void FoldArea(Worksheet& sheet, const Area& area, const Worksheet* own_sheet, int own_row, int own_column,
                uint64_t* print) {
    printing_ = true;
    sheet.ForEachCell(area, [&](int row, int column, const Cell& cell) {
      if (&sheet == own_sheet && row == own_row && column == own_column) return;
      const Variant value = cell.HasFormula() ? FormulaCellValue(sheet, row, column, cell) : cell.value;
      if (value.IsEmpty()) return;
      *print = FoldPrint(*print, PackKey(row - area.top, column - area.left));
      *print = FoldPrint(*print, ValuePrint(value));
    });
    printing_ = false;
  }

 protected:
  Variant FormulaCellValue(Worksheet& sheet, int row, int column, const Cell& cell) override {
    const uint32_t id = graph_.NodeAt(&sheet, row, column);
    if (id == kNone) return cell.value;
    switch (graph_.Nodes()[id].state) {
      case NodeState::Clean: return cell.value;
      case NodeState::Dirty:
        read_dirty = true;
        if (compute_precedents_) missing.push_back(id);
        return cell.value;
      case NodeState::Waiting:
      case NodeState::Evaluating:
        if (printing_) return cell.value;
        if (cycle_target == kNone) cycle_target = id;
        return CellError::Num;
    }
    return cell.value;
  }

  // The engine hears of every change of an attached book's cells.
  bool FollowsChangesOf(const Worksheet& sheet) const override {
    return std::find(books_.begin(), books_.end(), &sheet.Book()) != books_.end();
  }

 private:
  Graph& graph_;
  const std::vector<Workbook*>& books_;
  bool compute_precedents_ = true;
  bool printing_ = false;
};

// ---------------------------------------------------------------- engine

CalculationEngine::CalculationEngine(const WorkbookRegistry& registry)
    : registry_(registry), graph_(std::make_unique<Graph>(registry)) {}

CalculationEngine::~CalculationEngine() {
  for (Workbook* book : books_) {
    book->RemoveObserver(this);
    if (book->GetCalculator() == this) book->SetCalculator(nullptr);
  }
}

bool CalculationEngine::IsAttached(const Workbook& book) const {
  return std::find(books_.begin(), books_.end(), &book) != books_.end();
}

std::vector<Workbook*> CalculationEngine::BooksReading(const Workbook& book) {
  // The book's own formulas, by far the most of its readers, are passed over without
  // being gathered: closing a large book costs one look at each.
  std::vector<Workbook*> readers;
  for (auto& [sheet, state] : graph_->Sheets()) {
    if (state.book != &book) continue;
    graph_->ForEachReader(sheet, [&](uint32_t id) {
      Workbook* reader = graph_->Nodes()[id].book;
      if (reader != &book && std::find(readers.begin(), readers.end(), reader) == readers.end())
        readers.push_back(reader);
    });
  }
  return readers;
}

void CalculationEngine::Attach(Workbook& book) {
  if (IsAttached(book) || book.IsClosed()) return;
  books_.push_back(&book);
  book.AddObserver(this);
  book.SetCalculator(this);
  std::vector<uint32_t> never_computed;
  for (const auto& sheet : book.Worksheets()) {
    graph_->StateOf(*sheet);
    sheet->ForEachFormulaCell([&](int row, int column, const Cell& cell) {
      const uint32_t id = graph_->AddFormula(*sheet, row, column);
      // A figure kept is noted with what its formula reads before anything changes.
      if (cell.value.IsEmpty() || cell.formula->KeepsValue()) never_computed.push_back(id);
    });
  }
  // Formulas elsewhere that name this book can now be placed.
  for (uint32_t id : graph_->TakeUnresolved()) {
    graph_->Register(id);
    graph_->MarkDirty(id);
  }
  if (mode_ == CalculationMode::Manual) {
    Run(std::move(never_computed), false);
  } else {
    AutoCalculate();
  }
}

void CalculationEngine::Detach(Workbook& book) {
  if (!IsAttached(book)) return;
  std::vector<Worksheet*> sheets;
  for (auto& [sheet, state] : graph_->Sheets())
    if (state.book == &book) sheets.push_back(sheet);
  // Readers in other books keep their values and wait for the book to come back.
  for (Worksheet* sheet : sheets)
    for (uint32_t id : graph_->ReadersOf(sheet))
      if (graph_->Nodes()[id].book != &book) graph_->AddUnresolved(id);
  for (Worksheet* sheet : sheets) {
    graph_->DropSheet(sheet);
    kept_.ForgetSheet(sheet);
    if (context_) context_->ForgetSheet(sheet);
  }
  std::erase(books_, &book);
  book.RemoveObserver(this);
  if (book.GetCalculator() == this) book.SetCalculator(nullptr);
}

void CalculationEngine::SetMode(CalculationMode mode) {
  const CalculationMode old = mode_;
  mode_ = mode;
  if (old == CalculationMode::Manual && mode != CalculationMode::Manual) AutoCalculate();
}

void CalculationEngine::SetMode(int host_constant) {
  switch (host_constant) {
    case static_cast<int>(CalculationMode::Automatic): SetMode(CalculationMode::Automatic); return;
    case static_cast<int>(CalculationMode::Manual): SetMode(CalculationMode::Manual); return;
    case static_cast<int>(CalculationMode::SemiAutomatic): SetMode(CalculationMode::SemiAutomatic); return;
    default: throw HostError(kErrObjectModel, "Unable to set the Calculation property of the Application class");
  }
}

void CalculationEngine::CalculateAll() { Run(graph_->TakeDirty(), true); }

void CalculationEngine::CalculateFull() {
  std::vector<uint32_t> all;
  for (uint32_t id = 0; id < graph_->Nodes().size(); ++id) {
    auto& node = graph_->Nodes()[id];
    if (!node.alive) continue;
    node.state = NodeState::Dirty;
    all.push_back(id);
  }
  Run(std::move(all), true);
}

void CalculationEngine::CalculateSheet(Worksheet& sheet) { CalculateRange(sheet.AllCells()); }

void CalculationEngine::CalculateRange(const Range& range) {
  Worksheet& sheet = range.Sheet();
  auto s = graph_->Sheets().find(&sheet);
  if (s == graph_->Sheets().end()) return;
  std::vector<uint32_t> roots;
  s->second.nodes.ForEach([&](int row, int column, uint32_t id) {
    for (const Area& area : range.AreaList())
      if (area.Contains(row, column)) {
        roots.push_back(id);
        break;
      }
  });
  // Forced: recomputed even when nothing they read has changed.
  for (uint32_t id : roots) graph_->Nodes()[id].state = NodeState::Dirty;
  graph_->KeepDirty(roots);
  Run(std::move(roots), true);
}

size_t CalculationEngine::DirtyCount() const { return graph_->DirtyCount(); }

uint64_t CalculationEngine::GroupedTotalCellsRead() const { return context_ ? context_->TotalledCells() : 0; }

bool CalculationEngine::IsCircular(const Worksheet& sheet, int row, int column) const {
  const uint32_t id = graph_->NodeAt(&sheet, row, column);
  return id != kNone && graph_->Nodes()[id].circular;
}

void CalculationEngine::AutoCalculate() {
  if (mode_ != CalculationMode::Manual) CalculateAll();
}

void CalculationEngine::Run(std::vector<uint32_t> roots, bool compute_precedents) {
  if (calculating_ || roots.empty()) {
    graph_->KeepDirty(roots);
    return;
  }
  calculating_ = true;
  auto& nodes = graph_->Nodes();
  // The roots become the stack: a Calculate after a long entry has a root per formula,
  // and a copy of them is fresh memory to fault in.
  std::vector<uint32_t>& stack = roots;
  for (uint32_t id : stack) nodes[id].requested_by = kNone;
  // Top to bottom within a sheet, so running totals meet their precedents computed.
  if (stack.size() > 1) graph_->OrderBySheetAndPlace(&stack);
  std::vector<uint32_t> on_cycle;
  if (compute_precedents)
    graph_->OrderByDependencies(&stack, &on_cycle);
  else
    graph_->FindFormulasReadingThemselves(stack, &on_cycle);
  // A formula computed from what its cells showed may be on a cycle with one found
  // reading itself: it met that one shown as #NUM!, not due.
  const std::vector<uint32_t> reading_themselves = compute_precedents ? std::vector<uint32_t>() : on_cycle;
  std::vector<Worksheet*> calculated_sheets;
  std::unordered_set<Worksheet*> seen_sheets;  // once there are more than a few
  Worksheet* last_noted = nullptr;
  // Most runs calculate on a sheet or two, and in a row on one sheet: the set of sheets
  // is only asked when the sheet changes, and only made when there are many.
  const auto note_sheet = [&](Worksheet* sheet) {
    if (sheet == last_noted) return;
    last_noted = sheet;
    constexpr size_t kFewSheets = 8;
    if (calculated_sheets.size() < kFewSheets) {
      if (std::find(calculated_sheets.begin(), calculated_sheets.end(), sheet) == calculated_sheets.end())
        calculated_sheets.push_back(sheet);
      return;
    }
    if (seen_sheets.empty()) seen_sheets.insert(calculated_sheets.begin(), calculated_sheets.end());
    if (seen_sheets.insert(sheet).second) calculated_sheets.push_back(sheet);
  };
  // A formula on a cycle shows #NUM!, whatever it would meet first were it evaluated.
  const auto show_cycle = [&](const uint32_t at) {
    auto& member = nodes[at];
    member.sheet->SetCachedValue(member.row, member.column, CellError::Num);
    member.state = NodeState::Clean;
    member.circular = true;
    member.provisional = false;
    note_sheet(member.sheet);
  };
  const auto show_cycles_found = [&] {
    for (uint32_t at : on_cycle) {
      const auto& member = nodes[at];
      if (member.alive && (member.state == NodeState::Dirty || member.state == NodeState::Waiting) &&
          !member.sheet->IsDeleted())
        show_cycle(at);
    }
    on_cycle.clear();
  };
  show_cycles_found();
  std::vector<uint32_t> left_dirty, provisional;
  // One context for every run: what it caches (sheets found, used areas) is dropped
  // here, as the books may have changed since the last run.
  if (context_) context_->Reset();
  Context* context = context_.get();

  while (!stack.empty()) {
    const uint32_t id = stack.back();
    auto& node = nodes[id];
    if (!node.alive || (node.state != NodeState::Dirty && node.state != NodeState::Waiting) ||
        node.sheet->IsDeleted()) {
      stack.pop_back();
      continue;
    }
    if (compute_precedents && !graph_->Searched(id)) {
      // A dirty formula read by one calculated, which the calculation did not start from.
      graph_->FindCyclesFrom(id, &on_cycle);
      show_cycles_found();
      if (node.state == NodeState::Clean) {
        stack.pop_back();
        continue;
      }
    }
    if (context == nullptr) {
      context_ = std::make_unique<Context>(registry_, *node.book, *graph_, books_);
      context = context_.get();
    } else {
      context->SetHome(*node.book);
    }
    const Cell* cell = context->FormulaCell(*node.sheet, node.row, node.column);
    if (cell == nullptr || !cell->HasFormula()) {
      node.state = NodeState::Clean;
      stack.pop_back();
      continue;
    }
    context->Begin(compute_precedents);
    node.state = NodeState::Evaluating;
    // A formula kept as another program wrote it cannot be calculated here: its cell
    // shows the value it was read with while that is current. So does one read with a
    // function the model does not compute, and one reading what its file's links lacked
    // while something it reads is not open.
    const bool kept = cell->formula->KeepsValue() && !ComputesKeptForLinks(id, *cell);
    Variant value = kept ? KeptFormulaValue(id, *cell)
                         : Evaluate(*cell->formula, node.sheet->ContextAt(node.row, node.column), *context);
    ++evaluations_;

    if (context->cycle_target != kNone) {
      // Every formula from this one back up the chain of requests to the one it met is
      // on the cycle.
      uint32_t at = id;
      for (size_t guard = 0; at != kNone && guard <= nodes.size(); ++guard) {
        show_cycle(at);
        if (at == context->cycle_target) break;
        at = nodes[at].requested_by;
      }
      stack.pop_back();
      continue;
    }
    if (!context->missing.empty()) {
      node.state = NodeState::Waiting;
      for (auto it = context->missing.rbegin(); it != context->missing.rend(); ++it) {
        if (nodes[*it].state != NodeState::Dirty) continue;
        nodes[*it].requested_by = id;
        stack.push_back(*it);
      }
      continue;
    }
    if (value.IsEmpty() && !kept) value = 0.0;
    // Into the cell found above, without a second search: evaluating reads cells and
    // never adds, removes or moves one (the formula evaluated is still the cell's own).
    const_cast<Cell*>(cell)->value = std::move(value);
    node.circular = false;
    // A formula computed from values that are themselves waiting for a Calculate stays
    // due for that Calculate.
    node.state = context->read_dirty ? NodeState::Dirty : NodeState::Clean;
    node.provisional = !compute_precedents && node.state == NodeState::Clean;
    if (node.provisional) provisional.push_back(id);
    if (node.state == NodeState::Dirty) left_dirty.push_back(id);
    note_sheet(node.sheet);
    stack.pop_back();
  }
  if (!provisional.empty() && provisional.size() + reading_themselves.size() > 1) {
    // A cycle among formulas computed together from what their cells showed, or through
    // one found reading itself, is due for the next Calculate, which finds it (one alone
    // on a cycle has met a formula due).
    provisional.insert(provisional.end(), reading_themselves.begin(), reading_themselves.end());
    graph_->FindCyclesAmong(provisional, &on_cycle);
    for (uint32_t at : on_cycle) graph_->MarkDirty(at);
  }
  graph_->KeepDirty(left_dirty);
  graph_->CompactDirty();
  graph_->ForgetCycleSearch();
  calculating_ = false;

  if (on_sheet_calculated_)
    for (Worksheet* sheet : calculated_sheets)
      if (!sheet->IsDeleted()) on_sheet_calculated_(*sheet);
}

uint64_t CalculationEngine::PrintOfInputs(uint32_t id, const Cell& cell) {
  const Graph::Node& node = graph_->Nodes()[id];
  std::vector<Graph::Input> inputs, more;
  graph_->InputsOf(id, &inputs);
  // What a data table shows hangs on everything the formulas it tabulates read, however
  // far they chain: they are followed through the formula cells met.
  const FormulaBlockPlace* place = cell.formula->Block();
  const bool table = place != nullptr && place->block->kind == FormulaBlock::Kind::DataTable;
  std::unordered_set<uint32_t> followed;
  if (table) followed.insert(id);
  uint64_t print = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Graph::Input input = inputs[i];  // a copy: the list grows as formulas are followed
    print = FoldPrint(print, input.sheet == nullptr ? 1 : PackKey(input.area.Rows(), input.area.Columns()));
    if (input.sheet == nullptr) continue;
    context_->FoldArea(*input.sheet, input.area, node.sheet, node.row, node.column, &print);
    if (!table) continue;
    input.sheet->ForEachCell(input.area, [&](int row, int column, const Cell& read) {
      if (!read.HasFormula()) return;
      const uint32_t reader = graph_->NodeAt(input.sheet, row, column);
      if (reader == kNone || !followed.insert(reader).second) return;
      graph_->InputsOf(reader, &more);
      inputs.insert(inputs.end(), more.begin(), more.end());
    });
  }
  return print;
}

Variant CalculationEngine::KeptFormulaValue(uint32_t id, const Cell& cell) {
  const Graph::Node& node = graph_->Nodes()[id];
  const uint64_t print = PrintOfInputs(id, cell);
  if (!context_->missing.empty()) return cell.value;
  KeptFigures::Entry* entry = kept_.Find(node.sheet, node.row, node.column);
  if (entry != nullptr && entry->figure != nullptr && !entry->figure->figure.IsEmpty() &&
      entry->figure->inputs == print) {
    entry->stale = false;
    return entry->figure->figure;
  }
  const bool first = entry == nullptr || entry->figure == nullptr;
  if (first && !cell.value.IsEmpty() && !cell.value.IsError()) {
    kept_.At(node.sheet, node.row, node.column) =
        KeptFigures::Entry{std::make_shared<const KeptFigure>(KeptFigure{cell.value, print}), false};
    return cell.value;
  }
  Variant shown = Evaluate(*cell.formula, node.sheet->ContextAt(node.row, node.column), *context_);
  if (!shown.IsError()) shown = CellError::NA;
  if (!context_->missing.empty() || context_->cycle_target != kNone) return shown;
  if (first) {
    // An error the file gives is its figure as any other (#REF! stored for a link the
    // file lacks): it shows and is saved as it came. A cell taken while it showed an
    // error for want of a figure comes back with its entry, and never reaches here.
    const bool own = !cell.value.IsEmpty();
    entry = &kept_.At(node.sheet, node.row, node.column);
    entry->figure = std::make_shared<const KeptFigure>(KeptFigure{own ? cell.value : Variant(), print});
    entry->stale = !own;
    return own ? cell.value : shown;
  }
  entry->stale = true;
  return shown;
}

bool CalculationEngine::ComputesKeptForLinks(uint32_t id, const Cell& cell) {
  if (!cell.formula->KeepsValueForLinks()) return false;
  std::vector<Graph::Input> inputs;
  graph_->InputsOf(id, &inputs);
  if (inputs.empty() ||
      std::any_of(inputs.begin(), inputs.end(), [](const Graph::Input& input) { return input.sheet == nullptr; }))
    return false;
  // Computed from the books it reads, the formula no longer shows the file's figure: once
  // they close, it keeps what it last computed, as their links keep what they last read.
  const Graph::Node& node = graph_->Nodes()[id];
  if (kept_.Find(node.sheet, node.row, node.column) != nullptr)
    kept_.Forget(node.sheet, Area::Cell(node.row, node.column));
  return true;
}

std::shared_ptr<const KeptFigure> CalculationEngine::KeptFigureAt(const Worksheet& sheet, int row, int column) {
  if (kept_.Empty()) return nullptr;
  const Cell* cell = sheet.CellAt(row, column);
  if (cell == nullptr || !cell->HasFormula() || !cell->formula->KeepsValue()) return nullptr;
  const KeptFigures::Entry* entry = kept_.Find(&sheet, row, column);
  return entry == nullptr ? nullptr : entry->figure;
}

void CalculationEngine::PutBackKeptFigure(Worksheet& sheet, int row, int column,
                                          std::shared_ptr<const KeptFigure> figure) {
  kept_.Hand(&sheet, row, column, std::move(figure));
}

std::vector<std::pair<int, int>> CalculationEngine::CellsLeftToCompute(const Worksheet& sheet) {
  std::vector<std::pair<int, int>> cells;
  std::vector<uint32_t> stale;
  kept_.ForEach([&](const Worksheet* at, int row, int column, const KeptFigures::Entry& entry) {
    if (!entry.stale) return;
    const uint32_t id = graph_->NodeAt(at, row, column);
    if (id == kNone || !graph_->Nodes()[id].alive) return;
    const Cell* cell = at->CellAt(row, column);
    if (cell != nullptr && cell->HasFormula() && cell->formula->KeepsValue()) stale.push_back(id);
  });
  if (stale.empty()) return cells;
  for (uint32_t id : graph_->ReadersFrom(std::move(stale))) {
    const Graph::Node& node = graph_->Nodes()[id];
    if (node.sheet == &sheet) cells.emplace_back(node.row, node.column);
  }
  std::sort(cells.begin(), cells.end());
  return cells;
}

// ---------------------------------------------------------------- observer

void CalculationEngine::OnCellsChanging(Worksheet& sheet, const std::vector<Area>& areas) {
  if (context_) context_->CellsChanging(sheet, areas);
  // What is written is another formula; cells put back are handed their figures after.
  if (!kept_.Empty())
    for (const Area& area : areas) kept_.Forget(&sheet, area);
}

void CalculationEngine::OnCellsChanged(Worksheet& sheet, const std::vector<Area>& areas) {
  if (context_) context_->CellsChanged(sheet, areas);
  auto& nodes = graph_->Nodes();
  std::vector<uint32_t> entered;
  for (const Area& area : areas) {
    // Formulas that are gone.
    std::vector<uint32_t> removed;
    auto s = graph_->Sheets().find(&sheet);
    if (s != graph_->Sheets().end()) {
      auto check = [&](uint32_t id) {
        const auto& node = nodes[id];
        const Cell* cell = sheet.CellAt(node.row, node.column);
        if (cell == nullptr || !cell->HasFormula()) removed.push_back(id);
      };
      if (area.Count() <= static_cast<long long>(s->second.nodes.size())) {
        for (int r = area.top; r <= area.bottom; ++r)
          for (int c = area.left; c <= area.right; ++c)
            if (const uint32_t* id = s->second.nodes.Find(r, c)) check(*id);
      } else {
        s->second.nodes.ForEach([&](int row, int column, uint32_t id) {
          if (area.Contains(row, column)) check(id);
        });
      }
    }
    for (uint32_t id : removed) graph_->RemoveNode(id);
    // Formulas written now.
    sheet.ForEachCell(area, [&](int row, int column, const Cell& cell) {
      if (cell.HasFormula()) entered.push_back(graph_->AddFormula(sheet, row, column));
    });
    graph_->MarkAreaDirty(&sheet, area);
  }
  if (mode_ == CalculationMode::Manual) {
    Run(std::move(entered), false);
  } else {
    AutoCalculate();
  }
}

void CalculationEngine::OnFormatsChanged(Worksheet& sheet, const std::vector<Area>& areas) {
  // Only hidden rows change what a formula computes, and only SUBTOTAL's.
  const int width = sheet.Limits().max_columns;
  for (const Area& area : areas)
    if (area.left == 1 && area.right == width) graph_->MarkAreaDirty(&sheet, area, true);
  AutoCalculate();
}

void CalculationEngine::OnSheetSettingsChanged(Worksheet& sheet) {
  // An AutoFilter may have hidden or shown rows.
  graph_->MarkAreaDirty(&sheet, Area{1, 1, sheet.Limits().max_rows, sheet.Limits().max_columns}, true);
  AutoCalculate();
}

void CalculationEngine::OnStructureChanged(Workbook& book, const ReferenceAdjustment& change) {
  using Kind = ReferenceAdjustment::Kind;
  Worksheet* changed = nullptr;
  std::vector<Worksheet*> deleted;
  std::vector<uint32_t> affected_elsewhere;
  for (auto& [sheet, state] : graph_->Sheets())
    if (state.book == &book && sheet->IsDeleted()) deleted.push_back(sheet);
  if (change.kind == Kind::RenameBook) {
    // Formulas of other books name it anew: what read its sheets is placed again.
    for (auto& [sheet, state] : graph_->Sheets()) {
      if (state.book != &book) continue;
      std::vector<uint32_t> readers = graph_->ReadersOf(sheet);
      affected_elsewhere.insert(affected_elsewhere.end(), readers.begin(), readers.end());
    }
  } else if (change.kind != Kind::DeleteSheet) {
    std::shared_ptr<Worksheet> found =
        book.FindWorksheet(change.kind == Kind::RenameSheet ? change.new_name : change.sheet);
    if (found) changed = found.get();
  }

  // Whatever read the sheet has had its references rewritten.
  std::vector<uint32_t> affected = graph_->TakeUnresolved();
  affected.insert(affected.end(), affected_elsewhere.begin(), affected_elsewhere.end());
  if (changed != nullptr) {
    std::vector<uint32_t> readers = graph_->ReadersOf(changed);
    affected.insert(affected.end(), readers.begin(), readers.end());
  }
  for (Worksheet* sheet : deleted) {
    std::vector<uint32_t> readers = graph_->ReadersOf(sheet);
    affected.insert(affected.end(), readers.begin(), readers.end());
  }
  for (Worksheet* sheet : deleted) {
    graph_->DropSheet(sheet);
    kept_.ForgetSheet(sheet);
    if (context_) context_->ForgetSheet(sheet);
  }
  // Totals kept over cells that moved are made afresh.
  if (context_ && changed != nullptr && change.kind != Kind::RenameSheet) context_->ForgetTotals(changed);

  // Rows or columns moved: the sheet's own formulas stand in new cells, the figures kept
  // going along with them (moved cells were handed theirs as they moved).
  std::vector<uint32_t> moved;
  if (changed != nullptr && change.kind != Kind::RenameSheet) {
    if (change.kind != Kind::MoveCells) kept_.Follow(changed, changed->Name(), change);
    graph_->DropSheet(changed);
    graph_->StateOf(*changed);
    changed->ForEachFormulaCell(
        [&](int row, int column, const Cell&) { moved.push_back(graph_->AddFormula(*changed, row, column)); });
  }
  for (uint32_t id : affected) {
    if (!graph_->Nodes()[id].alive) continue;
    graph_->Register(id);
    graph_->MarkDirty(id);
  }
  // The host recalculates a changed structure even in manual mode only where it must:
  // here the values stay until the next Calculate, as every other change.
  AutoCalculate();
}

void CalculationEngine::OnSheetAdded(Worksheet& sheet) {
  graph_->StateOf(sheet);
  for (uint32_t id : graph_->TakeUnresolved()) {
    graph_->Register(id);
    graph_->MarkDirty(id);
  }
  sheet.ForEachFormulaCell([&](int row, int column, const Cell&) { graph_->AddFormula(sheet, row, column); });
  AutoCalculate();
}

void CalculationEngine::OnNameChanged(Workbook& book, const std::string& name) {
  const size_t bang = name.rfind('!');
  const std::string local = bang == std::string::npos ? name : name.substr(bang + 1);
  // A sheet-level name reaches only the formulas that look it up from its sheet: the
  // table names every account sheet has of its own change with one sheet's rows. A sheet
  // not found (going away) reaches every user, as a workbook-level name does.
  const Worksheet* from = nullptr;
  if (bang != std::string::npos) {
    const std::string qualifier = name.substr(0, bang);
    for (const auto& sheet : book.Worksheets())
      if (QuoteSheetName(sheet->Name()) == qualifier) from = sheet.get();
  }
  for (uint32_t id : graph_->UsersOfName(&book, local, from)) {
    graph_->Register(id);
    graph_->MarkDirty(id);
  }
  AutoCalculate();
}

void CalculationEngine::OnWorkbookClosed(Workbook& book) { Detach(book); }

}  // namespace platform
