// Words and lines of the data files are read whole: a number of 20, 21 or 30
// characters ending a line of 255, 256 or 400 characters gives the value it
// is written for, through the line reader of the a-x file, the script, the
// preferences and the end-member file (readwords), and through the stream
// reader of the dataset and the experiments file (textreader). Only a word
// or a count of words that a word list cannot hold stops the run, naming the
// file and the line.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/io.hpp"
#include "common/textread.hpp"
#include "tests/common/stops.hpp"

namespace pg {
namespace {

class WholeWords : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("pg-words-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // "setbulk", blanks, then the word ending at character `length`.
  static std::string lineof(const std::string& word, std::size_t length) {
    return "setbulk" + std::string(length - 7 - word.size(), ' ') + word;
  }
  void write(const std::string& text) { std::ofstream("t.txt", std::ios::binary) << text; }
  std::filesystem::path old_, dir_;
};

// Each value is exact in binary, and its digits times a power of ten give it
// exactly: 445 x 10^-1 = 44.5, -125 x 10^-1 = -12.5, 1536.
struct numberword {
  const char* word;
  std::size_t length;
  real value;
};
const numberword numbers[] = {
    {"44.50000000000000000", 20, 44.5L},
    {"-12.50000000000000000", 21, -12.5L},
    {"1.5360000000000000000000000e+3", 30, 1536.0L},
};

TEST_F(WholeWords, LongNumbersEndingLongLines) {
  for (const numberword& w : numbers) {
    ASSERT_EQ(std::string(w.word).size(), w.length);
    for (std::size_t length : {255u, 256u, 400u}) {
      SCOPED_TRACE(std::string(w.word) + " ending a line of " + std::to_string(length));
      const std::string line = lineof(w.word, length);
      ASSERT_EQ(line.size(), length);
      write(line + "\n" + line + "\n");
      textfile f;
      ASSERT_TRUE(f.openread("t.txt"));
      strings words;
      int16 n = 0;
      readwords(f, words, n, true);
      ASSERT_EQ(n, 2);
      EXPECT_EQ(words[2].view(), w.word);
      rrvector v{};
      int16 count = 1;
      ASSERT_TRUE(getreals(words, n, 1, count, v));
      EXPECT_EQ(v[1], w.value);
      // the stream reader: the same line as a keyword and a number
      textreader rd(f);
      EXPECT_EQ(rd.token(), "setbulk");
      EXPECT_EQ(rd.readreal(), w.value);
      f.close();
    }
  }
}

TEST_F(WholeWords, WordsAListCannotHoldStopNamingTheLine) {
  // 255 characters are a word; 256 are not. 220 words are a line; 221 are not.
  std::string many;
  for (int k = 1; k <= 220; ++k) many += "w" + std::to_string(k) + " ";
  const struct {
    std::string line;
    const char* stop;
  } cases[] = {
      {"x " + std::string(255, 'a'), "no stop"},
      {"x " + std::string(256, 'a'),
       "reading : t.txt line 2: a word of 256 characters, more than the 255 a word holds: aaaaaaaaaaaaaaaaaaaa\xC9"},
      {many, "no stop"},
      {many + "w221", "reading : t.txt line 2: more than the 220 words a line holds: w221"},
  };
  for (const auto& c : cases) {
    write("first line\n" + c.line + "\n");
    for (bool stream : {false, true}) {
      SCOPED_TRACE(std::to_string(c.line.size()) + (stream ? " stream" : " lines"));
      textfile f;
      ASSERT_TRUE(f.openread("t.txt"));
      strings words;
      int16 n = 0;
      textreader rd(f);
      const std::string what = stopof([&] {
        if (stream) {
          rd.readln();
          rd.wordline(words, n);
        } else {
          readwords(f, words, n, true);
          readwords(f, words, n, true);
        }
      });
      EXPECT_EQ(what, c.stop);
      f.close();
    }
  }
}

TEST_F(WholeWords, StreamReaderStopsAtAWordLongerThanAWordHolds) {
  // The dataset, the refit's end-member file and its oxide-calorimetry lines
  // read numbers one by one across lines: the same 255 characters hold there.
  const std::string n255 = "1." + std::string(253, '0'), n256 = "1." + std::string(254, '0');
  const struct {
    std::string text;
    const char* stop;
  } cases[] = {
      {"head\n2.5 " + n255 + "\n", "no stop"},
      {"head\n2.5\n" + n256 + " 3\n",
       "reading : t.txt line 3: a word of 256 characters, more than the 255 a word holds: 1.000000000000000000\xC9"},
  };
  for (const auto& c : cases) {
    write(c.text);
    textfile f;
    ASSERT_TRUE(f.openread("t.txt"));
    textreader rd(f);
    real a = 0, b = 0;
    const std::string what = stopof([&] {
      rd.readln();
      a = rd.readreal();
      b = rd.readreal();
    });
    EXPECT_EQ(what, c.stop);
    if (std::string(c.stop) == "no stop") {
      EXPECT_EQ(a, 2.5L);
      EXPECT_EQ(b, 1.0L);
    }
    f.close();
  }
}

// The stream reader's whole numbers: one value however spelled, a fraction
// refused; with comments on, a "%" word ends its line and a line holding only
// a comment is passed over, a blank line is not; a long number word quoted
// by the digits that make its value.
TEST_F(WholeWords, WholeNumbersCommentsAndSpellings) {
  write("4 4.0 +4 40e-1 4.000000e+00 0.000000000000000000e+00 -32768 32767\n4.5\n");
  {
    textfile f;
    ASSERT_TRUE(f.openread("t.txt"));
    textreader rd(f);
    for (int want : {4, 4, 4, 4, 4, 0, -32768, 32767}) EXPECT_EQ(rd.readint(), want);
    EXPECT_EQ(stopof([&] { rd.readint(); }), "Runtime error 106");
    f.close();
  }
  write("1 rw fo\n% note\n-1 % two\n  % three\n1\n% four\n\nlast line\n");
  {
    textfile f;
    ASSERT_TRUE(f.openread("t.txt"));
    textreader rd(f);
    rd.comments = true;
    strings words;
    int16 n = 0;
    rd.wordline(words, n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(rd.readint(), -1);
    EXPECT_EQ(rd.readint(), 1);
    rd.readln();
    rd.wordline(words, n);  // "% four" passed over, the blank line read
    EXPECT_EQ(n, 0);
    EXPECT_EQ(f.lineno(), 7);
    rd.wordline(words, n);
    EXPECT_EQ(n, 2);
    f.close();
  }
  const struct {
    const char* word;
    const char* quoted;
  } spellings[] = {
      {"65535", "65535"},
      {"1.000000000000000000e+12", "1e12"},
      {"-0.000000000000000000001234500e28", "-1.2345e7"},
      {"12345678901234567890123", "1.234567890123456789e22"},
      {"0.0000000000000000000000", "0"},
  };
  for (const auto& s : spellings) EXPECT_EQ(textreader::spelling(s.word), s.quoted) << s.word;
}

}  // namespace
}  // namespace pg
