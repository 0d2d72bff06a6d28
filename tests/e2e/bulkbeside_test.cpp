// A bulk beside a pure end-member of its solution, solved by the solution
// alone at any small amount: the case gmin_bulk_beside_end_member (ss of
// mo, mf and sq, ideal on one site; 10 kbar, 600 C) run with other bulks in
// place of its 0.0001 99.9999.
// Beside mo (small SiO2), each amount ends its solve another way that used
// to fail: 5e-5 with a step along the limit row of p(mo) (no limit), 5e-6
// and 1e-6 likewise after the stalls on the way down, 3.16e-8 with its
// first root found on the tenth trial towards the step limit, 1e-9 and
// 1e-12 with a Jacobian singular but for the scale of its columns.
// Beside sq (small MgO), where the solves from the a-x file's guesses end
// far from the root (too many iterations at 1e-3 and 1e-4 of MgO, a least
// sum of squares with the mode near 0 at 1e-10 and below), the solve from
// the rock of ss that holds the bulk with its site fractions farthest from
// 0, in steps of the logarithm of each unknown's distance from its end,
// reaches it at every amount. Either solver (oldmethod no: the trust
// region) gives the same rock.
// y, z and G from the independent solves in the case's derivation (the
// tables of amounts); values below 1e-12 print as 0.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive.hpp"

namespace {

using namespace e2e;

struct amount {
  const char* bulk;  // SiO2 MgO as typed
  const char* yz;    // y(ss) and z(ss) as printed
  const char* G;     // G of the rock, kJ per mole of oxides
};

void PrintTo(const amount& a, std::ostream* os) { *os << "bulk " << a.bulk; }

class BesideEndMember : public ::testing::TestWithParam<amount> {};

// The run of the case with the bulk of `a`, and with the trust region
// (oldmethod no) when asked: the same rock.
void solvedalone(const amount& a, bool trustregion) {
  std::vector<change> changes{{"stdin", "0.0001 99.9999", a.bulk}};
  if (trustregion) changes.push_back({"pg-be.txt", "dogmin yes\n", "dogmin yes\noldmethod no\n"});
  const leftby r = runchanged("gmin_bulk_beside_end_member", changes);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string G = a.G;
  // the result, its Jacobian not singular (no "#" before it), and the mode
  EXPECT_NE(r.out.find("\n 10.0000   600.000 " + std::string(a.yz) +
                       "\n\n    mode        ss          G\n             1.000 " + G + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n   10.00   600.0    #    .    .    .    1   " + G + "          -    0\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("not solved"), std::string::npos) << r.out;
}

TEST_P(BesideEndMember, SolvedByTheSolutionAlone) { solvedalone(GetParam(), false); }

TEST_P(BesideEndMember, SolvedByTheSolutionAloneWithTheTrustRegion) { solvedalone(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(
    Amounts, BesideEndMember,
    ::testing::Values(
        // beside mo
        amount{"0.00005 99.99995", " 4.982e-7  1.772e-9", "-613.92124"},
        amount{"0.000005 99.999995", " 4.982e-8 1.772e-10", "-613.92102"},
        amount{"0.000001 99.999999", " 9.965e-9 3.545e-11", "-613.92101"},
        amount{"3.16e-8 99.9999999684", "3.149e-10 1.120e-12", "-613.92100"},
        amount{"1e-9 99.999999999", "9.965e-12         0", "-613.92100"},
        amount{"1e-12 99.999999999999", "        0         0", "-613.92100"},
        // beside sq
        amount{"99.9 0.1", "0.0001432    0.9991", "-933.40506"},
        amount{"99.99 0.01", " 2.533e-6    0.9999", "-933.64146"},
        amount{"99.999 0.001", " 2.780e-8     1.000", "-933.66371"},
        amount{"99.99999999 0.00000001", "        0     1.000", "-933.66600"},
        amount{"99.999999999 0.000000001", "        0     1.000", "-933.66600"},
        amount{"99.9999999999 0.0000000001", "        0     1.000", "-933.66600"},
        amount{"99.9999999999999 0.0000000000001", "        0     1.000", "-933.66600"}));

}  // namespace
