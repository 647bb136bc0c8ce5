// The rows each command owns, by the answer codes that select them. A
// command owns the rows of its own failures as the registry groups them
// (data rm 102xx, data copy 106xx, project ls 412xx, ...), those of the
// queries it is built on (the path queries of data ls, info and cd), and
// the task rows of the workflow commands that run or read tasks.
#include "codes/own_rows.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace codes {
namespace {

// The name is a view, so it must refer to text that outlives the table; the string literals below
// do.
struct Owner {
  std::string_view command;
  std::vector<CodeSpan> codes;
};

// Makes a separate one-code span of each number. One({20001, 20301}) covers just those two codes,
// while the plain pair {20001, 20301} would cover everything between them as well.
std::vector<CodeSpan> One(std::initializer_list<int> codes) {
  std::vector<CodeSpan> out;
  for (int c : codes) out.push_back({c, c});
  return out;
}

// Built on the first call and kept for the rest of the program. CommandAnswerCodes hands out views
// into these lists, so the table must stay unchanged once built.
const std::vector<Owner>& Owners() {
  static const std::vector<Owner> owners = [] {
    // Lists used by several commands are named once, so that "login" and "auth login", for
    // example, always own the same rows.
    const std::vector<CodeSpan> auth = {{60001, 60008}, {60301, 60301}};
    const std::vector<CodeSpan> logout = One({60101});
    const std::vector<CodeSpan> query = {{10301, 10310}};
    const std::vector<CodeSpan> wdl_detail = {{30101, 30105}};
    const std::vector<CodeSpan> wdl_task = {{30901, 30904}};
    // Takes the first list by value, so the shared list stays as it was. For "data info" it yields
    // 10301 to 10310 from query, followed by 10501 alone.
    auto with = [](std::vector<CodeSpan> a, std::initializer_list<CodeSpan> b) {
      a.insert(a.end(), b);
      return a;
    };
    // Names are compared as whole strings, so each must be spelled exactly as callers pass it. A
    // pair of numbers is a range with both ends included: "data download" owns 1201 to 1221 and
    // 10101 to 10102. A command left out of this table owns no rows of its own and keeps only the
    // codes of kEveryCommand.
    std::vector<Owner> o = {
        {"analysis cancel", One({81501})},
        {"analysis consume", One({81301})},
        {"analysis info", One({81101})},
        {"analysis log", One({81301})},
        {"analysis ls", One({81001})},
        {"analysis rm", One({81601})},
        {"analysis run", One({81201})},
        {"analysis start", One({81401})},
        {"auth login", auth},
        {"auth logout", logout},
        {"billing ls", {{82001, 82002}}},
        {"data cd", query},
        {"data copy", {{10601, 10613}}},
        {"data download", {{1201, 1221}, {10101, 10102}}},
        {"data find", {{10401, 10410}}},
        {"data info", with(query, {{10501, 10501}})},
        {"data ls", query},
        {"data move", {{10701, 10712}}},
        {"data push", {{16001, 16012}}},
        {"data rm", One({10201})},
        {"data upload", {{5001, 5005}, {10006, 10018}, {12020, 12020}}},
        {"image info", {{20001, 20001}, {20101, 20302}}},
        {"image ls", One({20001, 20301})},
        {"login", auth},
        {"logout", logout},
        {"project create", {{40201, 40209}}},
        {"project current", {{41101, 41104}, {41303, 41303}}},
        {"project detail", {{41302, 41303}}},
        {"project ls", {{41201, 41207}}},
        {"project omics", One({41104, 41401})},
        {"project omics_tools", One({41104, 41401})},
        {"project switch", {{41001, 41007}}},
        {"project tags", One({41104, 41301})},
        {"region current", One({70201})},
        {"region ls", One({70001, 70102})},
        {"region switch", {{70101, 70103}}},
        {"table find", {{1501, 1504}, {11301, 11301}, {16201, 16201}}},
        {"table info", {{1501, 1504}, {11401, 11407}}},
        {"table ls", {{1501, 1504}, {11201, 11206}}},
        {"workflow cancel", wdl_task},
        {"workflow check_parameter", wdl_detail},
        {"workflow edit", {{30001, 30001}, {30501, 30501}, {30601, 30607}}},
        {"workflow info", wdl_detail},
        {"workflow ls", One({30001, 30103})},
        {"workflow plan", wdl_detail},
        {"workflow rm", {{30001, 30001}, {30003, 30005}}},
        {"workflow run", with(wdl_detail, {{30604, 30604}, {81201, 81201}})},
        {"workflow start", wdl_task},
        {"workflow task_info", with(wdl_task, {{81101, 81101}})},
        {"workflow task_log", with(wdl_task, {{30604, 30604}, {81301, 81301}})},
        {"workflow tasks", with(wdl_task, {{81001, 81001}})},
    };
    return o;
  }();
  return owners;
}

// The platform's answers that the sign-in is missing, whoever asked.
constexpr CodeSpan kEveryCommand[] = {{401, 401}, {60001, 60001}};

// Both ends of a span belong to it, and an empty list matches nothing.
bool In(int code, OwnCodes spans) {
  return std::any_of(spans.begin(), spans.end(), [code](const CodeSpan& s) { return code >= s.first && code <= s.last; });
}

}  // namespace

// An unknown command gets an empty list, not an error, so SelectsOwnRow then accepts only the
// codes of kEveryCommand.
OwnCodes CommandAnswerCodes(std::string_view command) {
  for (const Owner& o : Owners()) {
    if (o.command == command) return o.codes;
  }
  return {};
}

std::span<const std::string_view> CommandsOwningRows() {
  // The names sit inside the Owner entries, but a span needs them side by side, so they are copied
  // once into a list of their own. It keeps the order of the table.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const Owner& o : Owners()) out.push_back(o.command);
    return out;
  }();
  return names;
}

// The sign-in codes are tested apart from the command's own list, so 401 is accepted even with an
// empty list. With the list of "data ls", 10305 is accepted because it lies in 10301 to 10310, and
// 10501 is not; "data info" accepts both.
bool SelectsOwnRow(int api_code, OwnCodes own) { return In(api_code, kEveryCommand) || In(api_code, own); }

}  // namespace codes
