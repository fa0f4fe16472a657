#include "display/window/pointer_state.h"

#include <gtest/gtest.h>

#include <string>

namespace pelto {
namespace {

// Counts the show and hide calls the way the system's display counter would see them.
class CountingPointer : public PointerSystem {
 public:
  Result<bool> pointer_over_client_area() override {
    if (!query_error.empty()) return Failure{query_error};
    return inside;
  }
  void show_pointer(bool shown) override {
    ++(shown ? shows : hides);
    counter += shown ? 1 : -1;
  }

  bool inside = false;
  std::string query_error;
  int shows = 0;
  int hides = 0;
  int counter = 0;  // 0 shown; below 0 hidden
};

struct PointerStateFixture : ::testing::Test {
  CountingPointer pointer;
  PointerHiddenFlag flag;
  PointerState state{pointer, flag};
};

TEST_F(PointerStateFixture, HiddenOnlyOverTheClientAreaAndEachDirectionOnce) {
  state.request_hidden();  // the pointer is elsewhere at start: nothing happens yet
  EXPECT_EQ(pointer.hides + pointer.shows, 0);

  EXPECT_TRUE(state.pointer_moved_inside());
  EXPECT_FALSE(state.pointer_moved_inside());  // a second move in a row hides nothing more
  EXPECT_EQ(pointer.hides, 1);
  EXPECT_TRUE(flag.hidden());

  state.pointer_left();
  state.pointer_left();
  EXPECT_EQ(pointer.shows, 1);
  EXPECT_EQ(pointer.counter, 0);
  EXPECT_FALSE(flag.hidden());

  EXPECT_TRUE(state.pointer_moved_inside());
  EXPECT_EQ(pointer.hides, 2);
  EXPECT_EQ(pointer.counter, -1);
}

TEST_F(PointerStateFixture, HidesAtOnceWhenThePointerIsAlreadyOverTheWindow) {
  pointer.inside = true;
  state.request_hidden();
  EXPECT_EQ(pointer.hides, 1);
  EXPECT_TRUE(state.pointer_inside());
  EXPECT_FALSE(state.pointer_moved_inside());
  EXPECT_EQ(pointer.hides, 1);
}

TEST_F(PointerStateFixture, WithoutARequestThePointerIsNeverTouched) {
  for (int i = 0; i < 3; ++i) {
    state.pointer_moved_inside();
    state.pointer_moved_inside();
    state.pointer_left();
  }
  EXPECT_EQ(pointer.hides + pointer.shows, 0);
  EXPECT_FALSE(state.hidden_requested());
}

TEST_F(PointerStateFixture, AFailedRefreshLeavesTheStateAsItWas) {
  pointer.inside = true;
  pointer.query_error = "GetClientRect: Invalid window handle. (os error 1400)";
  state.request_hidden();
  EXPECT_FALSE(state.hidden_requested());
  EXPECT_FALSE(state.pointer_inside());
  EXPECT_EQ(pointer.hides + pointer.shows, 0);
  // Moves afterwards still do not hide it: the request did not take.
  state.pointer_moved_inside();
  EXPECT_EQ(pointer.hides, 0);
}

TEST(PointerHiddenFlag, IsSharedByTheWholeProcess) {
  // A second window's state must see what the first did, or the counter goes out of balance.
  CountingPointer first_pointer, second_pointer;
  first_pointer.inside = second_pointer.inside = true;
  PointerHiddenFlag& flag = process_pointer_hidden_flag();
  EXPECT_EQ(&flag, &process_pointer_hidden_flag());
  PointerState first(first_pointer, flag), second(second_pointer, flag);
  first.request_hidden();
  second.request_hidden();
  EXPECT_EQ(first_pointer.hides + second_pointer.hides, 1);
  first.pointer_left();
  second.pointer_left();
  EXPECT_EQ(first_pointer.shows + second_pointer.shows, 1);
  EXPECT_FALSE(flag.hidden());
}

}  // namespace
}  // namespace pelto
