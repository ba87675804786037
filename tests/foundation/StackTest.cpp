/*
 * Takes a stack with room for two matrices through filling, reading and clearing.
 */
#include "foundation/Stack.h"

#include "foundation/QevDoubleMatrix.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

TEST(Stack, PushPopTopClear) {
    Stack<QevDoubleMatrix> s(2);
    QevDoubleMatrix m;
    m.SetTranslation({1, 2, 3});
    s.Push(QevDoubleMatrix());
    s.Push(m);
    // Two pushes leave pos at 1, so the check becomes 2 < 2 and the third push is refused.
    EXPECT_ASSERTION(s.Push(m), "pos + 1 < size");
    EXPECT_EQ(Vector3d<double>(1, 2, 3), s.Top().Translation());
    EXPECT_EQ(Vector3d<double>(1, 2, 3), s.Pop()->Translation());
    EXPECT_EQ(Vector3d<double>(0, 0, 0), s.Top().Translation());
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_ASSERTION(s.Pop(), "pos >= 0");
    EXPECT_ASSERTION(s.Top(), "pos >= 0");
    EXPECT_ASSERTION(Stack<int>(0), "size > 0");
}

} // namespace
