// The transition numbers: every number to its class and draw kind, the capability gates, and
// the script names.
#include <cstring>
#include <typeindex>

#include "trans_test_support.h"
#include "transitions/trans3d_bit.h"
#include "transitions/trans3d_bitmap_fade.h"
#include "transitions/trans3d_blind.h"
#include "transitions/trans3d_blur.h"
#include "transitions/trans3d_factory.h"
#include "transitions/trans3d_fade.h"
#include "transitions/trans3d_mosaic.h"
#include "transitions/trans3d_triangle_break.h"
#include "transitions/trans3d_wave.h"
#include "transitions/trans3d_zoom.h"
#include "transitions/trans3d_zyami_zyami.h"

namespace transtest {
namespace {

using namespace g3;

// Checks that a transition number leads to the right class, on devices that can carry it and on
// devices that cannot, and that script names lead to the right numbers. One table pairs numbers
// with the exact class and draw kind expected from the factory. The gate test swaps the device
// under one and the same factory and looks at which class comes back. The name test goes from name
// to number and from number to class, so an entry in the wrong place shows up on either side.
struct Row {
  int number;
  std::type_index type;
  int kind;
};

// std::type_info cannot be copied, so the table holds its std::type_index. It compares equal for
// the same class only: a base or a derived class in the right place still fails.
#define ROW(n, T, k) Row{n, std::type_index(typeid(T)), k}

// These rows hold only on a device that passes the gates, as the fixture's default one has to. On
// a weaker device number 2, for example, gives CTrans3DFade instead of CTrans3DBitmapFade.
const Row kTable[] = {
    ROW(-1, CTrans3DFlush, 0),           ROW(0, CTrans3DNone, 0),
    ROW(1, CTrans3DFade, 1),             ROW(2, CTrans3DBitmapFade, 1),
    ROW(3, CTrans3DBit1, 1),             ROW(4, CTrans3DBit2, 1),
    ROW(5, CTrans3DBit3, 1),             ROW(6, CTrans3DMosaic1, 3),
    ROW(7, CTrans3DMosaicFade1, 3),      ROW(8, CTrans3DMosaic2, 3),
    ROW(9, CTrans3DMosaicFade2, 3),      ROW(10, CTrans3DMosaic3, 3),
    ROW(11, CTrans3DMosaicFade3, 3),     ROW(12, CTrans3DWave1, 1),
    ROW(13, CTrans3DWave2, 2),           ROW(14, CTrans3DWave3, 3),
    ROW(15, CTrans3DWave4, 1),           ROW(16, CTrans3DWave5, 2),
    ROW(17, CTrans3DWave6, 3),           ROW(18, CTrans3DZoom1, 2),
    ROW(19, CTrans3DZoomFade1, 2),       ROW(20, CTrans3DZoom2, 1),
    ROW(21, CTrans3DZoomFade2, 1),       ROW(22, CTrans3DRotateZoom1, 2),
    ROW(23, CTrans3DRotateZoomFade1, 2), ROW(24, CTrans3DRotateZoom2, 1),
    ROW(25, CTrans3DRotateZoomFade2, 1), ROW(26, CTrans3DRotateZoom3, 2),
    ROW(27, CTrans3DRotateZoomFade3, 2), ROW(28, CTrans3DRotateZoom4, 1),
    ROW(29, CTrans3DRotateZoomFade4, 1), ROW(30, CTrans3DTriangleBreak1, 1),
    ROW(31, CTrans3DTriangleBreakFade1, 1), ROW(32, CTrans3DTriangleBreak2, 2),
    ROW(33, CTrans3DTriangleBreakFade2, 2), ROW(34, CTrans3DTriangleBreak3, 1),
    ROW(35, CTrans3DTriangleBreakFade3, 1), ROW(36, CTrans3DTriangleBreak4, 2),
    ROW(37, CTrans3DTriangleBreakFade4, 2), ROW(38, CTrans3DBlur1, 3),
    ROW(39, CTrans3DBlur2, 3),           ROW(40, CTrans3DBlur3, 3),
    ROW(41, CTrans3DBlind1, 2),          ROW(42, CTrans3DBlindFade1, 2),
    ROW(43, CTrans3DBlind2, 2),          ROW(44, CTrans3DBlindFade2, 2),
    ROW(45, CTrans3DBlind3, 2),          ROW(46, CTrans3DBlindFade3, 2),
    ROW(47, CTrans3DBlind4, 2),          ROW(48, CTrans3DBlindFade4, 2),
    ROW(49, CTrans3DBlind5, 2),          ROW(50, CTrans3DBlindFade5, 2),
    ROW(51, CTrans3DBlind6, 2),          ROW(52, CTrans3DBlindFade6, 2),
    ROW(53, CTrans3DZoom3, 3),           ROW(54, CTrans3DZyamiZyami1, 3),
    ROW(55, CTrans3DZyamiZyami2, 3),     ROW(56, CTrans3DFlushFade, 0),
    // Every number without a class of its own shows the new scene at once.
    ROW(57, CTrans3DNone, 0),            ROW(100, CTrans3DNone, 0),
    ROW(-2, CTrans3DNone, 0),            ROW(0x7FFFFFFF, CTrans3DNone, 0),
};

class FactoryTest : public TransTest {
 protected:
  // Gives the class of the object itself, not ITrans3DBase, because typeid looks at the dynamic
  // type of a polymorphic object. It has to be read before Release ends the use of the object; the
  // type_index stays valid, since type_info objects last as long as the program.
  std::type_index Made(int number) {
    ITrans3DBase* t = factory_.Create(number);
    EXPECT_NE(t, nullptr);
    std::type_index type = typeid(*t);
    factory_.Release(t);
    return type;
  }
  CTrans3DFactory factory_;
};

TEST_F(FactoryTest, EveryNumberMakesItsClassAndDrawKind) {
  for (const Row& row : kTable) {
    ITrans3DBase* t = factory_.Create(row.number);
    ASSERT_NE(t, nullptr) << row.number;
    EXPECT_EQ(std::type_index(typeid(*t)), row.type) << row.number;
    EXPECT_EQ(t->GetDrawKind(), row.kind) << row.number;
    factory_.Release(t);
  }
  // Null has to be accepted. There is no result to compare, so only a crash would fail here.
  factory_.Release(nullptr);
}

// The cases show two kinds of gate. Numbers 2, 54 and 55 follow texture memory alone: with T&L but
// exactly 0x2800000 bytes, number 2 is still a fade. The mosaics and blurs tried here open on
// either figure: 9 and 39 get their own class with 0x2800001 bytes and no T&L, 6 and 40 with
// 0x2800000 bytes and T&L.
TEST_F(FactoryTest, GatesTurnDemandingTransitionsIntoAPlainFade) {
  const std::type_index fade(typeid(CTrans3DFade));
  struct Expect {
    int number;
    std::type_index type;
  };
  struct Case {
    DeviceFigures figures;
    std::vector<Expect> made;
  };
  DeviceFigures exact;  // the gate's own figure is not enough
  exact.texture_memory = 0x2800000u;
  exact.hardware_tnl = false;
  DeviceFigures above = exact;
  // One byte over the limit pins the comparison as strictly greater.
  above.texture_memory = 0x2800001u;
  DeviceFigures tnl = exact;
  tnl.hardware_tnl = true;
  DeviceFigures noShader;  // counts as 32 bytes of texture memory whatever DirectDraw says
  noShader.pixel_shader = 0;
  noShader.hardware_tnl = false;
  // Memory stays far below the limit here, so T&L alone opens number 8 while 55 remains a fade.
  DeviceFigures noShaderTnl = noShader;
  noShaderTnl.hardware_tnl = true;
  const Case cases[] = {
      // Ungated numbers do not look at the device.
      {exact, {{2, fade}, {54, fade}, {6, fade}, {11, fade}, {38, fade}, {40, fade}, {3, typeid(CTrans3DBit1)},
               {53, typeid(CTrans3DZoom3)}}},
      {above, {{2, typeid(CTrans3DBitmapFade)}, {55, typeid(CTrans3DZyamiZyami2)}, {9, typeid(CTrans3DMosaicFade2)},
               {39, typeid(CTrans3DBlur2)}}},
      {tnl, {{2, fade}, {6, typeid(CTrans3DMosaic1)}, {40, typeid(CTrans3DBlur3)}}},
      {noShader, {{2, fade}, {8, fade}}},
      {noShaderTnl, {{8, typeid(CTrans3DMosaic2)}, {55, fade}}},
  };
  for (const Case& c : cases) {
    // The factory is older than these devices, so the gates must read the current device at each
    // Create; figures remembered from its construction would fail here.
    RemakeDevice(c.figures);
    for (const Expect& m : c.made) {
      EXPECT_EQ(Made(m.number), m.type) << m.number << " memory " << c.figures.texture_memory << " T&L "
                                        << c.figures.hardware_tnl;
    }
  }
  // Without a device of the window every gate falls back.
  SetCurrentWindowForTest(nullptr);
  EXPECT_EQ(Made(2), fade);
  EXPECT_EQ(Made(7), fade);
  EXPECT_EQ(Made(30), std::type_index(typeid(CTrans3DTriangleBreak1)));
  // The checks above are EXPECTs, which do not leave the test, so the window is put back even when
  // one of them fails.
  SetCurrentWindowForTest(window_, true);
}

TEST_F(FactoryTest, NameTableHasEveryScriptNameInOrder) {
  // Must be an ASSERT: the lines below index up to entry 56 and would read past the end of a
  // shorter table.
  ASSERT_EQ(kTransitionNameCount, 57);
  for (int i = 0; i < 56; ++i) {
    EXPECT_EQ(TransitionNameTable[i].number, i);
    EXPECT_EQ(GetTransitionNumber(TransitionNameTable[i].name), i) << TransitionNameTable[i].name;
    // The name is the script name of the class the number makes.
    std::unique_ptr<ITrans3DBase> made(factory_.Create(i));
    ITrans3DBase& transition = *made;
    const char* typeName = typeid(transition).name();
    // Skips the six characters of the prefix and searches for the rest, so "Trans_Fade" needs
    // "Fade" in the type name. A substring is enough because the form of typeid names differs
    // between compilers.
    EXPECT_NE(std::strstr(typeName, TransitionNameTable[i].name + std::strlen("Trans_")), nullptr)
        << typeName << " " << TransitionNameTable[i].name;
  }
  EXPECT_EQ(TransitionNameTable[56].number, -1);
  EXPECT_STREQ(TransitionNameTable[56].name, "Trans_Flush");
  EXPECT_EQ(GetTransitionNumber("Trans_ZyamiZyami2"), 55);
  EXPECT_EQ(GetTransitionNumber("Trans_Flush"), -1);
  EXPECT_EQ(GetTransitionNumber("Trans_Fade"), 1);
  // No name for number 56; unknown names, other cases and null mean 0.
  EXPECT_EQ(GetTransitionNumber("Trans_FlushFade"), 0);
  EXPECT_EQ(GetTransitionNumber("trans_fade"), 0);
  EXPECT_EQ(GetTransitionNumber(""), 0);
  EXPECT_EQ(GetTransitionNumber(nullptr), 0);
}

}  // namespace
}  // namespace transtest
