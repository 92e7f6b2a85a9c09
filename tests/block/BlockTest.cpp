/*
 * Checks the everyday operations of Block, from resizing and copying to statistics, arithmetic and
 * gap filling, on blocks short enough to work out by hand. Several operations take a first and
 * last index, both inclusive; without them the range runs to the end of the block, or to the
 * middle of a power block. Arithmetic changes the left operand in place, so its tests mostly work
 * on temporary copies. Index and size violations stop the process with a text that the death tests
 * match as a regular expression.
 */
#include "block/Block.h"
#include "tests/support/BlockValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

TEST(Block, ResizeClearsValuesAndResetsEveryAttribute) {
  Block b = MakeBlock({1, 2, 3});
  b.SetOrigin(5);
  b.SetStep(0.5);
  b.Domain() = dmComp;
  b.SetReserved(7);
  b.DoCheckRange(false);
  // The size is already 3; the reset does not depend on a change of size.
  b.Resize(3);
  EXPECT_EQ(Values(b), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(b.Origin(), 0.0);
  EXPECT_EQ(b.Step(), 1.0);
  EXPECT_EQ(b.Domain(), dmReal);
  EXPECT_EQ(b.Reserved(), 0);
  EXPECT_STREQ(b.Units(), "");
  EXPECT_TRUE(b.DoCheckRange(true));  // checking is on again
}

TEST(Block, CopyConstructorTakesValuesOnly) {
  Block b = MakeBlock({1, -2});
  b.Domain() = dmComp;
  b.SetStep(0.5);
  b.SetOrigin(3);
  Block c(b);
  EXPECT_EQ(Values(c), (std::vector<double>{1, -2}));
  EXPECT_EQ(c.Domain(), dmReal);
  EXPECT_EQ(c.Step(), 1.0);
  EXPECT_EQ(c.Origin(), 0.0);
  c[0] = 9;
  EXPECT_EQ(b[0], 1);  // arrays are never shared
  Block empty;
  Block e2(empty);
  EXPECT_EQ(e2.GetSize(), 0);
}

TEST(Block, UncheckedOutOfRangeUsesTheSharedScratchElement) {
  Block b = MakeBlock({1, 2});
  Block other = MakeBlock({3});
  b.DoCheckRange(false);
  other.DoCheckRange(false);
  EXPECT_EQ(b[-1], 0.0);
  b[-1] = 5.0;
  EXPECT_EQ(b[2], 0.0);  // the stored 5.0 is lost at the next out-of-range access
  // Both blocks reach the same scratch element, which is zeroed on each out-of-range access, so b
  // does not read this 4.0.
  other[7] = 4.0;
  EXPECT_EQ(b[100], 0.0);
  EXPECT_EQ(Values(b), (std::vector<double>{1, 2}));
}

TEST(Block, RangesResolveToTheEndOrToTheMiddleOfAPowerBlock) {
  Block b(8);
  b.Fill(1.0);
  EXPECT_EQ(b.Sum(), 8.0);
  b.Domain() = dmPower;
  EXPECT_EQ(b.Sum(), 4.0);  // default range 0..3
  // Only the start is given; a power block of 8 ends at 8 / 2 - 1 = 3, so elements 2 and 3 change.
  b.Fill(2.0, 2);
  EXPECT_EQ(Values(b), (std::vector<double>{1, 1, 2, 2, 1, 1, 1, 1}));
  b.Fill(9.0, 5, 4);  // reversed: touches nothing
  // An explicit end reaches past the middle: six ones and two twos make 10.
  EXPECT_EQ(b.Sum(0, 7), 10.0);
  Block one = MakeBlock({4});
  BlockMinMax mm;
  one.MinMax(mm);
  EXPECT_EQ(mm.dMax, 4);
  EXPECT_EQ(mm.dMin, 4);
  EXPECT_EQ(mm.iMaxPos, 0);
  EXPECT_EQ(mm.iMinPos, 0);
}

TEST(Block, MinMaxKeepsTheFirstOccurrenceOfEachExtreme) {
  Block b = MakeBlock({3, 1, 1, 3});
  BlockMinMax mm;
  b.MinMax(mm);
  EXPECT_EQ(mm.dMax, 3);
  EXPECT_EQ(mm.iMaxPos, 0);
  EXPECT_EQ(mm.dMin, 1);
  EXPECT_EQ(mm.iMinPos, 1);
  // Positions count from the start of the block, not of the range, so the 3 is found at 3 and not
  // at 2.
  b.MinMax(mm, 1, 3);
  EXPECT_EQ(mm.iMaxPos, 3);
}

TEST(Block, Statistics) {
  Block b = MakeBlock({1, 2, 3, 4});
  EXPECT_EQ(b.Sum(), 10.0);
  EXPECT_EQ(b.Mean(), 2.5);
  // The squared deviations add up to 5 and are divided by n - 1 = 3.
  EXPECT_DOUBLE_EQ(b.StdDev(), std::sqrt(5.0 / 3.0));
  EXPECT_EQ(b.Mean(2, 3), 3.5);
  b.RemoveMean();
  EXPECT_EQ(Values(b), (std::vector<double>{-1.5, -0.5, 0.5, 1.5}));
}

TEST(Block, CopyMovesARangeToAnOffsetOfTheDestination) {
  Block src = MakeBlock({1, 2, 3, 4, 5});
  Block dst(6);
  dst.Copy(src, 1, 3, 2);
  EXPECT_EQ(Values(dst), (std::vector<double>{0, 0, 2, 3, 4, 0}));
  Block shortDst(3);
  shortDst.Copy(src);  // the default range is the destination's: 0..2
  EXPECT_EQ(Values(shortDst), (std::vector<double>{1, 2, 3}));
}

TEST(Block, ArithmeticOperators) {
  Block a = MakeBlock({1, 2, 3});
  Block b = MakeBlock({2, 0, -1});
  EXPECT_EQ(Values(Block(a) += b), (std::vector<double>{3, 2, 2}));
  EXPECT_EQ(Values(Block(a) -= b), (std::vector<double>{-1, 2, 4}));
  EXPECT_EQ(Values(Block(a) *= b), (std::vector<double>{2, 0, -3}));
  // Division by the zero in b gives 0, not infinity.
  EXPECT_EQ(Values(Block(a) /= b), (std::vector<double>{0.5, 0, -3}));
  EXPECT_EQ(Values(Block(a) += 1.5), (std::vector<double>{2.5, 3.5, 4.5}));
  EXPECT_EQ(Values((Block(a) *= -2.0) *= 0.5), (std::vector<double>{-1, -2, -3}));
}

TEST(Block, ComplexProductOfTwoSpectraUsesTheOldValues) {
  Block a = MakeBlock({1, 3, 2, 4});  // bins 1+2j, 3+4j
  Block b = MakeBlock({5, 1, 6, 0});  // bins 5+6j, 1+0j
  a.Domain() = dmComp;
  b.Domain() = dmComp;
  a *= b;
  // The imaginary part of bin 0 needs the old real part 1: 1*6 + 5*2 = 16. With the new one, -7,
  // it would come out as -32.
  EXPECT_EQ(Values(a), (std::vector<double>{1 * 5 - 2 * 6, 3, 1 * 6 + 5 * 2, 4}));
}

struct InterpolateCase {
  std::vector<double> in;
  bool bCyclic;
  std::vector<double> out;
};

// GoogleTest finds this overload by its name and uses it to print the parameter of a case.
void PrintTo(const InterpolateCase& c, std::ostream* os) {
  *os << (c.bCyclic ? "cyclic" : "open") << " of " << c.in.size() << " elements";
}

class InterpolateCases : public testing::TestWithParam<InterpolateCase> {};

TEST_P(InterpolateCases, EasesBetweenSetPoints) {
  const InterpolateCase& c = GetParam();
  Block b(static_cast<int>(c.in.size()));
  for (int i = 0; i < b.GetSize(); ++i) b[i] = c.in[i];
  b.Interpolate(c.bCyclic);
  for (int i = 0; i < b.GetSize(); ++i) EXPECT_DOUBLE_EQ(b[i], c.out[i]) << "element " << i;
}

// Zeros are gaps, other values are set points. The weight at fraction t is 3t^2 - 2t^3: a third of
// the way from 2 to 8 it is 7/27, giving 2 + 6*7/27 = 32/9. An open block keeps the zeros outside
// its set points; a cyclic one eases across the seam, and a single set point then fills the whole
// block.
INSTANTIATE_TEST_SUITE_P(
    Examples, InterpolateCases,
    testing::Values(InterpolateCase{{0, 2, 0, 0, 8, 0}, false, {0, 2, 32.0 / 9, 58.0 / 9, 8, 0}},
                    InterpolateCase{{0, 2, 0, 0, 8, 0}, true, {32.0 / 9, 2, 32.0 / 9, 58.0 / 9, 8, 58.0 / 9}},
                    InterpolateCase{{0, 0, 5, 0}, true, {5, 5, 5, 5}},
                    InterpolateCase{{0, 0, 0}, true, {0, 0, 0}},
                    InterpolateCase{{0, 0, 5, 0}, false, {0, 0, 5, 0}}));

TEST(Block, FurtherOperations) {
  EXPECT_EQ(Values(MakeBlock({1, 2, 3}).Integrate()), (std::vector<double>{1, 3, 6}));
  EXPECT_EQ(Values(MakeBlock({0, 1, 0, 0, 4, 0}).FillGapsLinear()), (std::vector<double>{0, 1, 2, 3, 4, 0}));
  EXPECT_EQ(Values(MakeBlock({-1, 2}).Abs()), (std::vector<double>{1, 2}));
  EXPECT_EQ(Values(MakeBlock({-5, 0, 5}).Clip(3, -1)), (std::vector<double>{-1, 0, 3}));
  EXPECT_EQ(Values(MakeBlock({-5, 0, 5}).Clip(2, 2)), (std::vector<double>{2, 2, 2}));
  EXPECT_EQ(Values(MakeBlock({1, 5}).Max(MakeBlock({3, 2}))), (std::vector<double>{3, 5}));
  Block hist(3);
  hist.SetOrigin(0.0);
  hist.SetStep(1.0);
  hist[0] = 1.0;  // not cleared first
  // -4, 0.5 and NAN go to bin 0, 1.7 to bin 1, 2.2 and 99 to bin 2: numbers beyond the bins land
  // in the nearest end bin.
  MakeBlock({-4, 0.5, 1.7, 2.2, 99, NAN}).Histogram(hist);
  EXPECT_EQ(Values(hist), (std::vector<double>{1 + 3, 1, 2}));
}

// The designed texts of the checks.
TEST(BlockDeathTest, ChecksStopWithTheirDesignedTexts) {
  const char* kRange = "Assertion failed: iKd<m_iSize && iKf<m_iSize \\|\\| iKd<iKf, file Block, line [0-9]+";
  Block b(10);
  EXPECT_DEATH(b.Fill(0, 0, 100), kRange);
  EXPECT_DEATH(b.Fill(0, 0, 10), kRange);  // iKf = m_iSize
  EXPECT_DEATH(b.Fill(0, 10, 12), kRange);
  Block empty;
  EXPECT_DEATH(empty.Sum(), kRange);
  EXPECT_DEATH(empty.RemoveMean(), kRange);
  EXPECT_DEATH(b[10], "Assertion failed: !m_bDoCheckRange, file Block, line [0-9]+");
  EXPECT_DEATH(b[-1], "Assertion failed: !m_bDoCheckRange, file Block");
  Block src(4);
  const char* kCopy = "Assertion failed: iKf-iKd\\+iKn<m_iSize && iKn>=0 && iKd<=iKf, file Block";
  // The last target would be 3 - 0 + 7 = 10, one past the end.
  EXPECT_DEATH(b.Copy(src, 0, 3, 7), kCopy);
  EXPECT_DEATH(b.Copy(src, 0, 3, -1), kCopy);
  // A reversed range stops here, whereas Fill takes it as empty.
  EXPECT_DEATH(b.Copy(src, 3, 2, 0), kCopy);
  Block three(3);
  EXPECT_DEATH(b += three, "Assertion failed: m_iSize==bOper.m_iSize, file Block");
  EXPECT_DEATH(b -= three, "m_iSize==bOper.m_iSize");
  EXPECT_DEATH(b *= three, "m_iSize==bOper.m_iSize");
  EXPECT_DEATH(b /= three, "m_iSize==bOper.m_iSize");
}
