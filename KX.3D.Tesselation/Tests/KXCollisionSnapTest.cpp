// Snapping of the moving boundings: the push against an overlapped face, the
// choice between candidate faces by the snap mode, the alignment of ends,
// unresolved collisions, the one-direction snap with its type filter and
// console lines, and outlines without points.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KXCollisionData.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamConsole.h"
#include "KXTestKit.h"

namespace KXCollisionSnapTests {

typedef KXCollisionData CD;

// An elevation rectangle as planning builds one: Bottom, Right, Top, Left
// from its lower left corner.
CD::Bounding* AddBox(CD& data, double x0, double y0, double x1, double y1, CD::Type all = CD::None) {
  CD::Bounding* b = data.boundings.Add();
  b->AddFirst(KXDPoint2(x0, y0));
  bool const typed = all == CD::None;
  (void)b->AddEdge(KXDPoint2(x1, y0), typed ? CD::Bottom : all, 0);
  (void)b->AddEdge(KXDPoint2(x1, y1), typed ? CD::Right : all, 0);
  (void)b->AddEdge(KXDPoint2(x0, y1), typed ? CD::Top : all, 0);
  (void)b->AddEdge(KXDPoint2(x0, y0), typed ? CD::Left : all, 0);
  return b;
}

// The moving box [0, 100] x [0, 100], after the obstacles.
int AddMovingBox(CD& data) {
  AddBox(data, 0, 0, 100, 100);
  int const index = data.boundings.count - 1;
  data.moving.Insert(index);
  return index;
}

// Captures what the process console receives while it lives.
struct ConsoleCapture {
  KXStreamBufferMemory text;
  ConsoleCapture() { KXStreamConsole::_delegate = &text; }
  ~ConsoleCapture() { KXStreamConsole::_delegate = nullptr; }
  std::string Text() {
    return std::string(reinterpret_cast<char const*>(text.GetBuffer()), static_cast<size_t>(text.GetSize64()));
  }
};

TEST(KXCollisionSnap, FaceTypesThatMayRestAgainstEachOther) {
  struct Case {
    CD::Type moving, obstacle;
    int allowed;
  };
  Case const cases[] = {
      {CD::Right, CD::Left, 1},          {CD::Left, CD::Left, 1},           {CD::Right, CD::Top, 0},
      {CD::Top, CD::Bottom, 1},          {CD::Top, CD::Top, 0},             {CD::Bottom, CD::Top, 1},
      {CD::Bottom, CD::Face, 1},         {CD::Outer, CD::PathJoinLast, 1},  {CD::PathNarrow, CD::Left, 0},
      {CD::Reference, CD::Reference, 1}, {CD::Reference, CD::PathNarrow, 0}, {CD::FloorBack, CD::None, 1},
      {CD::FloorFront, CD::Top, 1},      {CD::Face, CD::FloorBack, 1},       {CD::None, CD::Face, 0},
  };
  for (Case const& c : cases) {
    CD::Edge mine, theirs;
    mine.type = c.moving;
    theirs.type = c.obstacle;
    mine.SetPoints(KXDPoint2(100, 0), KXDPoint2(100, 100));
    theirs.SetPoints(KXDPoint2(70, 100), KXDPoint2(70, 0));
    KXDVector2 normal;
    double distance = 0;
    EXPECT_EQ(mine.Snap(theirs, normal, distance, 0.001), c.allowed) << c.moving << " against " << c.obstacle;
    if (c.allowed) {
      EXPECT_EQ(normal, KXDVector2(-1, 0));
      EXPECT_DOUBLE_EQ(distance, 30);
    }
  }
  // Parallel but in the same sense, and not parallel.
  CD::Edge mine, same, skew;
  mine.type = same.type = skew.type = CD::Right;
  mine.SetPoints(KXDPoint2(100, 0), KXDPoint2(100, 100));
  same.SetPoints(KXDPoint2(70, 0), KXDPoint2(70, 100));
  skew.SetPoints(KXDPoint2(70, 100), KXDPoint2(71, 0));
  KXDVector2 normal;
  double distance;
  EXPECT_EQ(mine.Snap(same, normal, distance, 0.001), 0);
  EXPECT_EQ(mine.Snap(skew, normal, distance, 0.001), 0);
  EXPECT_EQ(mine.Snap(skew, normal, distance, 0.05235987755982989), 1) << "within 3 degrees";
}

// An obstacle over the box's right side by 30: the box goes back 30 and its
// right side rests on the obstacle's left side.
TEST(KXCollisionSnap, PushAgainstTheOverlappedFace) {
  CD data;
  AddBox(data, 70, -50, 200, 150);
  int const box = AddMovingBox(data);
  KXDVector3 d;
  ASSERT_EQ(data.Snap(d), 1);
  EXPECT_EQ(d.x, -30);
  EXPECT_EQ(d.y, 0);
  EXPECT_EQ(d.z, 0);
  EXPECT_EQ(data.boundings[box].edges[1].start.x, 70) << "the right side";
  EXPECT_EQ(data.snapBounding, box);
  EXPECT_EQ(data.snapTarget, 0);
  ASSERT_EQ(data.collided.count, 1);
  EXPECT_EQ(data.GetCollideBoundingIndice(), 0);
  int index = -1;
  EXPECT_EQ(data.Intersect(&index), 0) << "resting against it, not in it";

  // The frame's axes carry the push into 3D.
  CD wall;
  wall.xAxis = KXDVector3(0, 1, 0);
  wall.yAxis = KXDVector3(0, 0, 1);
  AddBox(wall, 70, -50, 200, 150);
  AddMovingBox(wall);
  ASSERT_EQ(wall.Snap(d), 1);
  EXPECT_EQ(d.x, 0);
  EXPECT_EQ(d.y, -30);
  EXPECT_EQ(d.z, 0);
}

// Two face pairs of one overlap loop: the right side 10 into the obstacle,
// the top side 30 into it. Mode 0 takes the smaller push, other modes the
// larger; at equal distances the first pair in loop order stays.
TEST(KXCollisionSnap, SnapModeChoosesBetweenCandidateFaces) {
  struct Case {
    double obstacleX;
    int mode;
    double dx, dy;
  };
  Case const cases[] = {{90, 0, -10, 0}, {90, 1, 0, -30}, {70, 0, -30, 0}, {70, 1, -30, 0}};
  for (Case const& c : cases) {
    CD data;
    AddBox(data, c.obstacleX, 70, 200, 200);
    AddMovingBox(data);
    data.SetSnapMode(c.mode);
    KXDVector3 d;
    EXPECT_EQ(data.Snap(d), 1) << c.obstacleX << " mode " << c.mode;
    EXPECT_EQ(d.x, c.dx) << c.obstacleX << " mode " << c.mode;
    EXPECT_EQ(d.y, c.dy) << c.obstacleX << " mode " << c.mode;
  }
}

// After a push along x, the box's lower end 40 from the target's is lined
// up with it; at 50 in every pair of ends nothing is shifted.
TEST(KXCollisionSnap, AlignmentOfEndsWithinFifty) {
  struct Case {
    double obstacleY;
    int align;
    double dy;
  };
  Case const cases[] = {{40, 1, 40}, {40, 0, 0}, {50, 1, 0}, {-40, 1, -40}};
  for (Case const& c : cases) {
    CD data;
    AddBox(data, 90, c.obstacleY, 200, c.obstacleY + 260);
    int const box = AddMovingBox(data);
    KXDVector3 d;
    ASSERT_EQ(data.Snap(d, nullptr, c.align), 1) << c.obstacleY;
    EXPECT_EQ(d.x, -10) << c.obstacleY;
    EXPECT_EQ(d.y, c.dy) << c.obstacleY;
    EXPECT_EQ(data.boundings[box].points[0], KXDPoint2(-10, c.dy)) << "moved by the whole displacement";
  }
  // With a direction, no alignment.
  CD data;
  AddBox(data, 90, 40, 200, 300);
  AddMovingBox(data);
  KXDVector2 const dir(-1, 0);
  KXDVector3 d;
  ASSERT_EQ(data.Snap(d, &dir, 1), 1);
  EXPECT_EQ(d.x, -10);
  EXPECT_EQ(d.y, 0);
}

TEST(KXCollisionSnap, UnresolvedCollisionsAnswerMinusOne) {
  // Inside a solid obstacle.
  {
    CD data;
    AddBox(data, -50, -50, 200, 200);
    int const box = AddMovingBox(data);
    KXDVector2 push(0, 0);
    KXTList<int> hit;
    EXPECT_EQ(data.RecSnap(push, hit, nullptr, nullptr), 0);
    ASSERT_EQ(hit.count, 1);
    EXPECT_EQ(hit[0], 0);
    KXDVector3 d;
    EXPECT_EQ(data.Snap(d), -1);
    EXPECT_EQ(data.GetCollideBoundingIndice(), 0);
    EXPECT_EQ(data.boundings[box].points[0], KXDPoint2(0, 0));
  }
  // Pushed out of the first obstacle into a block none of its faces can
  // rest against: -1, and the box stays where the first push put it.
  {
    CD data;
    AddBox(data, 90, -50, 200, 150);
    AddBox(data, -20, 40, 0, 60, CD::Reference);
    int const box = AddMovingBox(data);
    KXDVector3 d;
    EXPECT_EQ(data.Snap(d), -1);
    EXPECT_EQ(data.boundings[box].points[0], KXDPoint2(-10, 0));
  }
  // Overlapping nothing: 0, no displacement, nothing moved.
  {
    CD data;
    AddBox(data, 200, 0, 300, 100);
    int const box = AddMovingBox(data);
    KXDVector3 d(5, 5, 5);
    EXPECT_EQ(data.Snap(d), 0);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.z, 0);
    EXPECT_EQ(data.boundings[box].points[0], KXDPoint2(0, 0));
    EXPECT_EQ(data.GetCollideBoundingIndice(), -1);
  }
}

TEST(KXCollisionSnap, OneDirectionSnapWithTypeFilterAndConsoleLines) {
  struct Case {
    KXDVector2 dir;
    CD::Type type;
    bool filtered;
    int result;
    double length;
    char const* console;
  };
  Case const cases[] = {
      {{-1, 0}, CD::None, false, 1, 10, "SNAP\n"},
      {{-1, 0}, CD::Right, true, 1, 10, "SNAP\n"},
      {{-1, 0}, CD::Left, true, 1, 10, "SNAP\n"},
      {{1, 0}, CD::Top, true, -1, 0, "COLLISION WITHOUT POSSIBLE SNAP\n"},
      {{0, 1}, CD::None, false, -1, 0, "COLLISION WITHOUT POSSIBLE SNAP\n"},
  };
  for (Case const& c : cases) {
    CD data;
    AddBox(data, 90, -50, 200, 150);  // over the box's right side only
    AddMovingBox(data);
    ConsoleCapture console;
    double length = 0;
    EXPECT_EQ(data.Snap1(c.dir, c.filtered ? &c.type : nullptr, length), c.result) << c.type;
    EXPECT_EQ(length, c.length) << c.type;
    EXPECT_EQ(console.Text(), c.console) << c.type;
  }
  // Overlapping nothing: 0 and no line.
  CD data;
  AddBox(data, 200, 0, 300, 100);
  AddMovingBox(data);
  ConsoleCapture console;
  double length = 0;
  EXPECT_EQ(data.Snap1(KXDVector2(-1, 0), nullptr, length), 0);
  EXPECT_EQ(console.Text(), "");
}

// Outlines without points are neither moved nor pushed against.
TEST(KXCollisionSnap, BoundingsWithoutPointsAreLeftOut) {
  CD data;
  data.boundings.Add();
  AddBox(data, 70, -50, 200, 150);
  data.boundings.Add();
  int const box = AddMovingBox(data);
  data.moving.Insert(2);
  KXDVector3 d;
  ASSERT_EQ(data.Snap(d), 1);
  EXPECT_EQ(d.x, -30);
  EXPECT_EQ(data.snapBounding, box);
  EXPECT_EQ(data.snapTarget, 1);
  EXPECT_EQ(data.boundings[2].points.count, 0);
}

// Excluded objects are left out of the snap passes.
TEST(KXCollisionSnap, ExcludedObjectsAreNotSnappedAgainst) {
  CD data;
  KXObject obstacle;
  AddBox(data, 70, -50, 200, 150)->object = &obstacle;
  AddMovingBox(data);
  data.excluded.Insert(R<KXObject>(&obstacle));
  KXDVector3 d;
  EXPECT_EQ(data.Snap(d), 0);
  EXPECT_EQ(d.x, 0);
  int index = -1;
  EXPECT_EQ(data.Intersect(&index), 1) << "the collision check still sees it";
}

TEST(KXCollisionSnap, ProbeVerbSnapsAndPrintsTheConsoleLine) {
  std::string const scene =
      "b - 90 -40 Bottom 200 -40 Right 200 160 Top 90 160 Left 90 -40\n"
      "b m 0 0 Bottom 100 0 Right 100 100 Top 0 100 Left 0 0\n"
      "snap1 1 0 Top\n"
      "snap1 -1 0 Right\n"
      "snap align\n"
      "collide\n";
  KXTest::RunResult const r = KXTest::Probe({"collide"}, scene);
  ASSERT_EQ(r.status, 0) << r.err;
  // The z of the displacement is (-10) * 0 + (-40) * 0, a negative zero.
  EXPECT_EQ(r.out,
            "COLLISION WITHOUT POSSIBLE SNAP\n"
            "snap1 -1 0\n"
            "SNAP\n"
            "snap1 1 10\n"
            "snap 1 -10 -40 -0 1 0\n"
            "collided 0\n"
            "free\n");
}

}  // namespace KXCollisionSnapTests
