#include "foundation/collection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora {
namespace {

struct Item {
  std::string name;
};

std::shared_ptr<Item> Make(std::string name) { return std::make_shared<Item>(Item{std::move(name)}); }

std::vector<std::string> Names(const Collection<Item>& col) {
  std::vector<std::string> names;
  for (const auto& item : col) names.push_back(item->name);
  return names;
}

long ErrorNumberOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const AccountsError& e) {
    return e.Number();
  }
  return 0;
}

TEST(CollectionTest, AddBeforeAfterAndRemoveKeepOneBasedOrder) {
  Collection<Item> col;
  col.Add(Make("b"));
  col.AddBefore(1, Make("a"));
  col.AddAfter(2, Make("d"));
  col.AddAfter(2, Make("c"));
  EXPECT_EQ(Names(col), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(col.Item(1)->name, "a");
  EXPECT_EQ(col.Item(4)->name, "d");
  col.Remove(2);
  EXPECT_EQ(Names(col), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(col.Count(), 3);
}

TEST(CollectionTest, RemovePositionsKeepsTheOthersInOrderWithTheirKeys) {
  Collection<Item> col;
  for (const char* name : {"a", "b", "c", "d", "e"}) col.Add(Make(name), std::string("k") + name);
  col.RemovePositions({1, 3, 4});
  EXPECT_EQ(Names(col), (std::vector<std::string>{"b", "e"}));
  EXPECT_EQ(col.Item("ke")->name, "e");
  EXPECT_EQ(ErrorNumberOf([&] { col.RemovePositions({3}); }), kErrInvalidProcedureCall);
  EXPECT_EQ(Names(col), (std::vector<std::string>{"b", "e"})) << "a bad position removes nothing";
}

TEST(CollectionTest, ItemsAreSharedReferences) {
  auto col = NewCollection<Item>();
  auto item = Make("before");
  col->Add(item);
  col->Add(item);  // the same reference may be held twice
  item->name = "after";
  EXPECT_EQ(col->Item(1)->name, "after");
  EXPECT_EQ(col->Item(1), col->Item(2));

  CollectionPtr<Item> holder = col;  // a second holder of the same collection
  col->Add(Make("third"));
  EXPECT_EQ(holder->Count(), 3);
}

TEST(CollectionTest, KeysIgnoreLetterCaseAndMustBeUnique) {
  Collection<Item> col;
  col.Add(Make("x"), "Key");
  col.Add(Make("y"));
  EXPECT_EQ(col.Item("KEY")->name, "x");
  EXPECT_TRUE(col.HasKey("key"));
  EXPECT_FALSE(col.HasKey("other"));
  EXPECT_EQ(ErrorNumberOf([&] { col.Add(Make("z"), "kEY"); }), kErrDuplicateKey);
  col.Add(Make("u"), "Café Müller");
  EXPECT_EQ(col.Item("CAFÉ MÜLLER")->name, "u");
  col.Remove("café müller");
  col.Remove("key");
  EXPECT_EQ(Names(col), (std::vector<std::string>{"y"}));
}

TEST(CollectionTest, PositionsAndKeysThatDoNotExistRaiseFive) {
  Collection<Item> col;
  col.Add(Make("a"));
  struct Case {
    const char* label;
    std::function<void()> action;
  };
  const Case kCases[] = {
      {"item 0", [&] { col.Item(0); }},
      {"item past the end", [&] { col.Item(2); }},
      {"missing key", [&] { col.Item("nope"); }},
      {"remove past the end", [&] { col.Remove(2); }},
      {"add before past the end", [&] { col.AddBefore(2, Make("b")); }},
      {"add after 0", [&] { col.AddAfter(0, Make("b")); }},
  };
  for (const auto& c : kCases) EXPECT_EQ(ErrorNumberOf(c.action), kErrInvalidProcedureCall) << c.label;
  EXPECT_EQ(col.Count(), 1);
}

TEST(CollectionTest, ReorderMovesKeysWithTheirItems) {
  Collection<Item> col;
  col.Add(Make("a"), "ka");
  col.Add(Make("b"), "kb");
  col.Add(Make("c"));
  col.Reorder({3, 1, 2});
  EXPECT_EQ(Names(col), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(col.Item("kb")->name, "b");
}

}  // namespace
}  // namespace velmora
