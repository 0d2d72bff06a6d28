// Guards for tests that change the program's global state. A guard member
// copies the values when the fixture is constructed and writes them back when
// it is destroyed, so that tests run in any order see the same globals. It is
// taken at construction rather than in SetUp, which some test bodies call
// again to start a case afresh.
#pragma once

#include <cstring>
#include <filesystem>
#include <tuple>
#include <vector>

namespace pg::testutil {

template <class... T>
class keep {
 public:
  explicit keep(T&... vars) : refs_(vars...), saved_(vars...) {}
  ~keep() { refs_ = saved_; }
  keep(const keep&) = delete;
  keep& operator=(const keep&) = delete;

 private:
  std::tuple<T&...> refs_;
  std::tuple<T...> saved_;
};

// The same for fixed tables (C arrays), byte for byte.
class keepbytes {
 public:
  template <class T>
  explicit keepbytes(T& table) : at_(&table), saved_(sizeof(T)) {
    std::memcpy(saved_.data(), at_, saved_.size());
  }
  ~keepbytes() { std::memcpy(at_, saved_.data(), saved_.size()); }
  keepbytes(const keepbytes&) = delete;
  keepbytes& operator=(const keepbytes&) = delete;

 private:
  void* at_;
  std::vector<unsigned char> saved_;
};

// The working folder, for tests that move into a temporary one; `back` returns
// to it early, before the temporary folder is removed.
class keepfolder {
 public:
  keepfolder() : saved_(std::filesystem::current_path()) {}
  ~keepfolder() { back(); }
  void back() const { std::filesystem::current_path(saved_); }
  keepfolder(const keepfolder&) = delete;
  keepfolder& operator=(const keepfolder&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace pg::testutil
