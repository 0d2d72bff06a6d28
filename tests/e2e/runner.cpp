// End-to-end runner: every folder of the cases directory is one test. The
// program runs in a fresh temporary folder holding the case's fixture files,
// with standard input fed from the case's answers; its exit status, console,
// standard error and every file it leaves are compared byte for byte with the
// expected files, after masking the time stamp and the build variant; the
// fixtures it has no expected file for must be left unchanged.
//
// A case folder holds: `about` (one line saying what the case shows), `stdin`,
// `files/` (its own fixture files), `fixtures` (optional: one name a line of
// a file under the shared fixtures folder, copied in under its own file
// name), `delete-on` (optional) and `expect/` (console, stderr, status and
// the files the run leaves).
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive.hpp"

namespace {

using namespace e2e;

// Shows where two texts first differ, with the line around it made visible.
std::string firstdifference(const std::string& want, const std::string& got) {
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  auto context = [](const std::string& s, std::size_t at) {
    std::size_t b = s.rfind('\n', at == 0 ? 0 : at - 1);
    b = b == std::string::npos ? 0 : b + 1;
    std::size_t e = s.find('\n', at);
    std::string line = s.substr(b, (e == std::string::npos ? s.size() : e + 1) - b);
    std::string shown;
    for (unsigned char ch : line) {
      if (ch == '\n') shown += "\\n";
      else if (ch == '\r') shown += "\\r";
      else if (ch == '\t') shown += "\\t";
      else if (ch < 32 || ch > 126) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", ch);
        shown += buf;
      } else shown += static_cast<char>(ch);
    }
    return shown;
  };
  std::size_t line = static_cast<std::size_t>(std::count(want.begin(), want.begin() + static_cast<long>(i), '\n')) + 1;
  return "first difference at byte " + std::to_string(i) + " (line " + std::to_string(line) + ")\n  expected: " +
         context(want, i) + "\n  actual:   " + context(got, i);
}

std::vector<std::string> listfiles(const fs::path& dir) {
  std::vector<std::string> v;
  if (!fs::exists(dir)) return v;
  for (auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) v.push_back(fs::relative(e.path(), dir).generic_string());
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<std::string> casenames() {
  std::vector<std::string> v;
  for (auto& e : fs::directory_iterator(PG_CASES_DIR))
    if (e.is_directory()) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

class EndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, MatchesExpectedBytes) {
  const fs::path cased = fs::path(PG_CASES_DIR) / GetParam();
  char tmpl[] = "/tmp/pg-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir(tmpl);
  const std::string about = fs::exists(cased / "about") ? readfile(cased / "about") : "";
  EXPECT_TRUE(about.size() > 1 && about.find('\n') == about.size() - 1) << "about: one line saying what the case shows";
  if (fs::exists(cased / "files")) fs::copy(cased / "files", dir, fs::copy_options::recursive);
  std::vector<std::string> shared;
  for (const std::string& name : sharedfixtures(cased)) {
    const fs::path from = fs::path(PG_FIXTURES_DIR) / name, to = dir / from.filename();
    ASSERT_TRUE(fs::is_regular_file(from)) << "no shared fixture " << name;
    ASSERT_FALSE(fs::exists(to)) << from.filename() << " given twice";
    fs::copy_file(from, to);
    shared.push_back(from.filename().string());
  }

  std::string input = fs::exists(cased / "stdin") ? readfile(cased / "stdin") : std::string();
  std::string trigger, victim;
  int firstlines = 0;
  if (fs::exists(cased / "delete-on")) {
    std::istringstream d(readfile(cased / "delete-on"));
    std::getline(d, trigger);
    std::getline(d, victim);
    d >> firstlines;
  }
  outcome o = runprogram(dir, input, trigger, firstlines, [&] { fs::remove(dir / victim); });

  int wantstatus = 0;
  if (fs::exists(cased / "expect" / "status")) wantstatus = std::stoi(readfile(cased / "expect" / "status"));
  EXPECT_EQ(o.status, wantstatus) << "console:\n" << o.out << "\nstderr:\n" << o.err;

  std::string wantout = readfile(cased / "expect" / "console");
  std::string gotout = mask(o.out);
  EXPECT_EQ(wantout, gotout) << "console: " << firstdifference(wantout, gotout);

  std::string wanterr = fs::exists(cased / "expect" / "stderr") ? readfile(cased / "expect" / "stderr") : "";
  EXPECT_EQ(wanterr, mask(o.err)) << "stderr";

  // The folder holds exactly the fixtures (less the deleted file) and the expected files.
  std::set<std::string> want;
  for (auto& f : listfiles(cased / "files"))
    if (f != victim) want.insert(f);
  for (auto& f : shared)
    if (f != victim) want.insert(f);
  for (auto& f : listfiles(cased / "expect" / "files")) want.insert(f);
  std::vector<std::string> got = listfiles(dir);
  EXPECT_EQ(std::vector<std::string>(want.begin(), want.end()), got) << "files left in the run's folder";

  const std::vector<std::string> expected = listfiles(cased / "expect" / "files");
  for (auto& f : expected) {
    std::string w = readfile(cased / "expect" / "files" / f);
    std::string g = fs::exists(dir / f) ? mask(readfile(dir / f)) : std::string("<missing>");
    EXPECT_EQ(w, g) << f << ": " << firstdifference(w, g);
  }
  // A fixture with no expected file of its own is left byte for byte as it was.
  std::vector<std::pair<std::string, fs::path>> fixtures;  // name in the run's folder, source
  for (auto& f : listfiles(cased / "files")) fixtures.emplace_back(f, cased / "files" / f);
  for (const std::string& name : sharedfixtures(cased)) {
    const fs::path from = fs::path(PG_FIXTURES_DIR) / name;
    fixtures.emplace_back(from.filename().string(), from);
  }
  for (const auto& [f, from] : fixtures) {
    if (f == victim || std::find(expected.begin(), expected.end(), f) != expected.end()) continue;
    std::string w = readfile(from);
    std::string g = fs::exists(dir / f) ? readfile(dir / f) : std::string("<missing>");
    EXPECT_EQ(w, g) << f << " changed: " << firstdifference(w, g);
  }
  fs::remove_all(dir);
}

std::string testname(const ::testing::TestParamInfo<std::string>& info) {
  std::string s = info.param;
  for (char& ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(casenames()), testname);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EndToEnd);

}  // namespace
