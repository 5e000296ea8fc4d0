/*
 * Checks components against a text table of operations. Each table line names a component and then
 * its operations as name/count; the test makes one instance of that component, lets it describe
 * itself into a Fields and compares the arity found there. The check runs one way: an operation
 * that a component declares but the table lacks is not reported.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "app/scenes/scenes.h"
#include "platform/engine/component_types.h"

namespace vt {
namespace {

// Component name -> (operation -> number of arguments), from operations.txt.
using Table = std::map<std::string, std::map<std::string, int>>;

Table ReadTable() {
  Table t;
  std::ifstream in(VT_OPERATIONS_FILE);
  EXPECT_TRUE(in) << "cannot read " << VT_OPERATIONS_FILE;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string component, op;
    words >> component;
    while (words >> op) {
      const auto slash = op.find('/');
      EXPECT_NE(slash, std::string::npos) << component << ": " << op << " lacks its /arguments";
      // EXPECT_NE does not stop the loop, and npos + 1 wraps to 0, so stoi would get the whole
      // word.
      if (slash == std::string::npos) continue;
      t[component][op.substr(0, slash)] = std::stoi(op.substr(slash + 1));
    }
  }
  return t;
}

TEST(Operations, EveryOperationOfEveryTableIsDeclaredWithItsArguments) {
  RegisterGameComponents();
  const Table table = ReadTable();
  // With an unreadable file the loop below would pass without comparing anything.
  ASSERT_GT(table.size(), 20u);
  for (const auto& [component, ops] : table) {
    SCOPED_TRACE(component);
    const ComponentType* type = nullptr;
    for (const ComponentType& t : ComponentTypes())
      if (t.name == component) type = &t;
    ASSERT_NE(type, nullptr) << component << " is not a registered component type";
    auto c = type->make();
    Fields f;
    c->Describe(f);
    for (const auto& [name, arity] : ops) {
      const OpInfo* op = f.FindOp(name);
      EXPECT_NE(op, nullptr) << component << " does not declare " << name;
      if (op) {
        EXPECT_EQ(op->arity, arity) << component << "." << name;
      }
    }
  }
}

}  // namespace
}  // namespace vt
