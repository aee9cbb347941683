// Picture and layer commands.
#include <algorithm>
#include <string>

#include "core/sin_table.h"
#include "talk/talk_manager.h"
#include "talk/talk_translator_params.h"
#include "talk/talk_translators.h"
#include "talk/talk_file_trace.h"
#include "transitions/bitmap_fade_info.h"

namespace LumoGameSDK4th::GameLibrary {

namespace {

using Base::Math::CSinTable;

// Layout of the commands is given for a screen 1280 wide with standing pictures 720 high.
constexpr int kLayoutWidth = 1280;
constexpr int kLayoutHeight = 720;
constexpr int kBackgroundLayer = 100;
// Lies inside the range 100 to 103 that the background commands clear, so loading or deleting a
// background also removes the event picture.
constexpr int kEventLayer = 102;
constexpr int kBright = 256;  // the layer clamps it to 255

struct StandingPlace {
  // The lowest of the place's three layers: place 1 owns 400, 401 and 402.
  int layer;
  // Distance from the centred position in layout pixels, negative to the left.
  int offsetX;
};
// Places 0-5; each place also owns the two layers above its own.
constexpr StandingPlace kPlaces[] = {{200, 0}, {400, -272}, {300, 272}, {600, -400}, {500, 400}, {700, 0}};
// Must equal the number of entries in kPlaces, as the range checks before indexing rely on it.
constexpr int kPlaceCount = 6;

// The sides a placement mode moves a picture to.
constexpr int kSideSprite = 272;
// The smaller shift is used for the anime, aura and text commands, the larger one for plain
// sprites.
constexpr int kSideAnime = 170;

// How a command derives y from p2 for the centred modes.
enum class PlaceY { kAsGiven, kStanding, kLayoutMiddle, kBottom };

using translator_params::P;
using translator_params::Pictures;
// The pointer belongs to the command's string and is valid no longer than that string is
// unchanged.
const char* S(const SCRIPT_COMMAND& c, int i) { return c.strings[i].c_str(); }

// 0xFF000000 with the low bytes of three parameters as red, green and blue.
uint32_t OpaqueColour(int r, int g, int b) {
  // The mask keeps a value outside 0-255 from spilling into the next colour: 256 becomes 0 and -1
  // becomes 255.
  return 0xFF000000u | (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) |
         static_cast<uint32_t>(b & 0xFF);
}

void MarkSeen(CTalkManager* m, const char* file) {
  // Without a config there is nowhere to record the picture, so the call does nothing.
  if (m->GetConfig() != nullptr) m->GetConfig()->SetCgSeen(file);
}

// Placement modes 0-3 of the sprite commands; any other mode leaves the position alone.
// wide is the width the centred modes centre in (the layout width or the screen's).
void Place(CTalkManager* m, int layer, int mode, int x, int y, int side, int wide, PlaceY rule) {
  if (mode < 0 || mode > 3) return;
  CTalkCgImageManager* pictures = Pictures(m);
  // Mode 0 takes x and y as the final position; side, wide and rule play no part.
  if (mode == 0) {
    pictures->SetPosition(layer, x, y);
    return;
  }
  // The centred modes need the real size of the picture, so the layer must be loaded before Place
  // is called.
  const SIZE size = pictures->GetSize(layer);
  const int w = static_cast<int>(size.cx);
  const int h = static_cast<int>(size.cy);
  // Mode 1 stays centred, 2 moves left and 3 moves right. With wide 1280, a picture 400 wide, x 10
  // and side 272, the results are 450, 178 and 722. A picture wider than wide gets a negative
  // start and overhangs both sides equally.
  int px = (wide - w) / 2 + x;
  if (mode == 2) px -= side;
  if (mode == 3) px += side;
  int py = y;
  switch (rule) {
    case PlaceY::kAsGiven:
      break;
    case PlaceY::kStanding:
      // Stands the picture on the lower edge of the layout: with height 600, y 0 gives 120, so the
      // bottom is at 720. A larger y moves it down.
      py = y - h + kLayoutHeight;
      break;
    case PlaceY::kLayoutMiddle:
      // Centres vertically: a height of 200 with y 0 gives 260.
      py = (kLayoutHeight - h) / 2 + y;
      break;
    case PlaceY::kBottom:
      // The one rule that measures from the real screen height; it belongs with a wide taken from
      // the real screen width, as CTransLoadAnime2 passes it.
      py = y + m->GetScreenHeight() - h;
      break;
  }
  pictures->SetPosition(layer, px, py);
}

// p4 of the sprite commands: 0 shows the layer at once, 1 shows it with its show motion (at
// once while skipping); any other value loads nothing. load(now) does the kind's load.
template <class Load>
void LoadShown(CTalkManager* m, const SCRIPT_COMMAND& c, int layer, Load load) {
  CTalkCgImageManager* pictures = Pictures(m);
  if (P(c, 4) == 0) {
    load(true);
    pictures->FinishShow(layer);
  } else if (P(c, 4) == 1) {
    // Loaded with now false, so the picture stays back until FinishShow or AppearLayer below
    // brings it in.
    load(false);
    pictures->SetShowMotion(layer, P(c, 5), m->MsToFrames(P(c, 6)));
    // The motion is set even while skipping, and FinishShow then takes the layer straight to the
    // end of it.
    if (m->IsSkipping()) {
      pictures->FinishShow(layer);
    } else {
      m->AppearLayer(layer);
    }
  }
}

// The name of the rule image for the screen width: "_b" (1024 wide) or "_c" (800 wide) goes in
// at character 15, before the extension of the names the scripts use.
std::string RuleName(const std::string& name, int screenWidth) {
  constexpr std::size_t kInsertAt = 15;
  const char* mark = screenWidth == 1024 ? "_b" : (screenWidth == 800 ? "_c" : nullptr);
  // Other widths keep the plain name. The length test also protects insert, which throws when the
  // position is beyond the end of the string.
  if (mark == nullptr || name.size() < kInsertAt) return name;
  std::string out = name;
  // At 1024 wide, "abcdefghijklmno.bmp" becomes "abcdefghijklmno_b.bmp". A name whose stem is not
  // 15 characters long gets the mark in the wrong spot, so rule names must keep that length.
  out.insert(kInsertAt, mark);
  return out;
}

// The turn about the x axis times the turn about the y axis, angles in 512ths of a turn.
void TurnMatrix(int ax, int ay, float* m16) {
  // A quarter turn is 128, and two zero angles give the identity matrix.
  const float cx = CSinTable::Cos(ax);
  const float sx = CSinTable::Sin(ax);
  const float cy = CSinTable::Cos(ay);
  const float sy = CSinTable::Sin(ay);
  // Both matrices are stored row by row, with no translation part.
  const float x[16] = {1, 0, 0, 0, 0, cx, sx, 0, 0, -sx, cx, 0, 0, 0, 0, 1};
  const float y[16] = {cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1};
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 4; ++k) {
      float sum = 0;
      for (int i = 0; i < 4; ++i) sum += x[r * 4 + i] * y[i * 4 + k];
      // Row of x times column of y. The order matters: once both angles are nonzero, y times x is
      // a different turn.
      m16[r * 4 + k] = sum;
    }
  }
}

}  // namespace

int CTransUpdateCg::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  namespace g3 = Base::Graphics::Graphics3D;
  if (m->IsSkipping()) {
    // The staged changes are shown at once.
    g3::ReleaseBitmapFadeRule();
    m->StartTransition(0, 0);
    return kTranslateDoneGoOn;
  }
  constexpr int kRuleFade = 2;
  // A rule image is used for transition kind 2 alone, and just when the script names one.
  if (!command.strings[0].empty() && P(command, 0) == kRuleFade) {
    const std::string rule = RuleName(command.strings[0], m->GetScreenWidth());
    // A failed load is traced and nothing more; the transition below starts all the same.
    if (!g3::LoadBitmapFadeRule(rule.c_str(), m->GetScreenWidth(), m->GetScreenHeight()))
      TalkFileTrace("CTransUpdateCg::Translate() ルール画像ロード失敗:%s", rule.c_str());
    // The clamp keeps the softness in one byte's range: 300 becomes 255 and -5 becomes 0.
    Base::Graphics::Graphics2D::CBitmapFadeInfo::GetInstance()->SetVagueness(std::clamp(P(command, 2), 0, 255));
  } else {
    // Drops the rule of an earlier transition, so that it does not carry over into this one.
    g3::ReleaseBitmapFadeRule();
  }
  // Parameter 0 is the transition kind and parameter 1 its length in milliseconds.
  m->StartTransition(P(command, 0), m->MsToFrames(P(command, 1)));
  return kTranslateDoneWait;
}

int CTransLoadBg::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  // Clears the old background, the event picture and the layers around it before PreTranslate and
  // the load.
  for (int layer = kBackgroundLayer; layer <= kBackgroundLayer + 3; ++layer) m->DeleteLayer(layer, true);
  PreTranslate(&command, m);
  CTalkCgImageManager* pictures = Pictures(m);
  pictures->LoadImage(kBackgroundLayer, true, S(command, 0));
  pictures->SetPosition(kBackgroundLayer, 0, 0);
  pictures->SetBright(kBackgroundLayer, kBright);
  pictures->FinishShow(kBackgroundLayer);
  MarkSeen(m, S(command, 0));
  return kTranslateDoneGoOn;
}

int CTransLoadCg::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  // Removes the event picture and layer 100; layers 101 and 103 are left alone, unlike in
  // CTransLoadBg.
  m->DeleteLayer(kEventLayer, true);
  m->DeleteLayer(kBackgroundLayer, true);
  PreTranslate(&command, m);
  CTalkCgImageManager* pictures = Pictures(m);
  pictures->LoadImage(kEventLayer, true, S(command, 0));
  pictures->SetPosition(kEventLayer, 0, 0);
  pictures->SetBright(kEventLayer, kBright);
  MarkSeen(m, S(command, 0));
  pictures->FinishShow(kEventLayer);
  return kTranslateDoneGoOn;
}

int CTransDeleteBg::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  m->DeleteLayer(kBackgroundLayer, true);
  // Layer 100 is filled again straight after its removal, with an opaque colour the size of the
  // screen.
  m->PutColorLayer(kBackgroundLayer, true, OpaqueColour(P(command, 0), P(command, 1), P(command, 2)),
                   m->GetScreenWidth(), m->GetScreenHeight());
  Pictures(m)->FinishShow(kBackgroundLayer);
  // Starts one above the background layer, since that one now holds the colour.
  for (int layer = kBackgroundLayer + 1; layer <= kBackgroundLayer + 3; ++layer) m->DeleteLayer(layer, true);
  return kTranslateDoneGoOn;
}

int CTransLoadSc::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  const int place = P(command, 0);
  // Keeps a bad place number from indexing past kPlaces; the command is then skipped without an
  // error.
  if (place < 0 || place >= kPlaceCount) return kTranslateDoneGoOn;
  const int layer = kPlaces[place].layer;
  CTalkCgImageManager* pictures = Pictures(m);
  pictures->LoadImage(layer, true, S(command, 0));
  // The width is known after the load and not before, and the centring below depends on it.
  const int w = static_cast<int>(pictures->GetSize(layer).cx);
  // For place 2, a picture 600 wide and p2 at 0, x is 272 + 340 = 612. The top edge is 30 above
  // p3, so a p3 of 30 puts it at 0.
  pictures->SetPosition(layer, kPlaces[place].offsetX + (kLayoutWidth - w) / 2 + P(command, 2), P(command, 3) - 30);
  pictures->SetBright(layer, kBright);
  pictures->FinishShow(layer);
  MarkSeen(m, S(command, 0));
  return kTranslateDoneGoOn;
}

int CTransDeleteSc::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  const int place = P(command, 0);
  if (place < 0 || place >= kPlaceCount) return kTranslateDoneGoOn;
  // Clears the place's own layer and the two above it, so anything put on those for the same place
  // goes too.
  for (int i = 0; i < 3; ++i) m->DeleteLayer(kPlaces[place].layer + i, true);
  return kTranslateDoneGoOn;
}

int CTransLoadSprite::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  const int layer = P(command, 3);
  MarkSeen(m, S(command, 0));
  LoadShown(m, command, layer, [&](bool now) { Pictures(m)->LoadImage(layer, now, S(command, 0)); });
  // Comes after the load because Place measures the picture. Here y is the top edge as given, not
  // a distance from standing height.
  Place(m, layer, P(command, 0), P(command, 1), P(command, 2), kSideSprite, kLayoutWidth, PlaceY::kAsGiven);
  Pictures(m)->SetBright(layer, kBright);
  return kTranslateDoneGoOn;
}

int CTransLoadSpriteAnime::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  const int layer = P(command, 3);
  MarkSeen(m, S(command, 0));
  LoadShown(m, command, layer, [&](bool now) {
    // Parameters 7 and 8 go to the animation unchanged; 9 is a flag.
    Pictures(m)->LoadAnime(layer, now, S(command, 0), P(command, 7), P(command, 8), P(command, 9) != 0);
  });
  Place(m, layer, P(command, 0), P(command, 1), P(command, 2), kSideAnime, kLayoutWidth, PlaceY::kStanding);
  Pictures(m)->SetBright(layer, kBright);
  return kTranslateDoneGoOn;
}

int CTransDeleteSprite::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  const int layer = P(command, 0);
  CTalkCgImageManager* pictures = Pictures(m);
  // 0 removes the layer at once and 1 hides it with a motion; any other value leaves it alone.
  if (P(command, 1) == 0) {
    m->DeleteLayer(layer, true);
  } else if (P(command, 1) == 1) {
    pictures->SetHideMotion(layer, P(command, 2), m->MsToFrames(P(command, 3)));
    // The motion plays when screen effects are on and nothing is being skipped; otherwise
    // FinishHide takes the layer straight to its hidden end.
    if (m->IsScreenEffectsOn() && !m->IsSkipping()) {
      pictures->StartHide(layer);
    } else {
      pictures->FinishHide(layer);
    }
  }
  return kTranslateDoneGoOn;
}

int CTransChangeSpriteInfo::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  const SCRIPT_COMMAND& c = command;
  const int layer = P(c, 3);
  CTalkCgImageManager* pictures = Pictures(m);
  if (P(c, 16) != 0) {
    // Uses the standing rule, so the same y means something else than in CTransLoadSprite: for a
    // picture 300 high, y 0 is 420 here and 0 there.
    Place(m, layer, P(c, 0), P(c, 1), P(c, 2), kSideSprite, kLayoutWidth, PlaceY::kStanding);
  }
  if (P(c, 17) != 0) {
    const SIZE size = pictures->GetSize(layer);
    // A nonzero p8 or p9 puts the centre in the middle of the picture on that axis, and p6 or p7
    // is then ignored.
    const int cx = P(c, 8) != 0 ? static_cast<int>(size.cx) / 2 : P(c, 6);
    const int cy = P(c, 9) != 0 ? static_cast<int>(size.cy) / 2 : P(c, 7);
    // Scales are given in thousandths: 1500 means 1.5 and 1000 the original size.
    pictures->SetScale(layer, static_cast<float>(P(c, 4)) / 1000.0f, static_cast<float>(P(c, 5)) / 1000.0f, cx, cy);
  }
  if (P(c, 18) != 0) {
    const SIZE size = pictures->GetSize(layer);
    const int cx = P(c, 13) != 0 ? static_cast<int>(size.cx) / 2 : P(c, 11);
    const int cy = P(c, 14) != 0 ? static_cast<int>(size.cy) / 2 : P(c, 12);
    pictures->SetRotate(layer, P(c, 10), cx, cy);
    float turn[16];
    // The turn is rebuilt whenever the rotation group is flagged, so leaving p22 and p23 at 0
    // removes an earlier tilt.
    TurnMatrix(P(c, 22), P(c, 23), turn);
    pictures->SetMatrix(layer, turn);
  }
  if (P(c, 19) != 0) pictures->SetBright(layer, P(c, 15));
  // Here the value comes before its flag: p20 is the blur and p21 says whether to apply it.
  if (P(c, 21) != 0) pictures->SetBlur(layer, P(c, 20));
  return kTranslateDoneGoOn;
}

int CTransBeginChangeSpriteInfoAnime::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  const int layer = P(command, 0);
  CTalkCgImageManager* pictures = Pictures(m);
  // The motion text must be set before StartMotion, which is given nothing but the layer and a
  // flag.
  pictures->SetMotionText3D(layer, S(command, 0));
  pictures->StartMotion(layer, P(command, 1) != 0);
  // Without screen effects a motion jumps to its end.
  if (!m->IsScreenEffectsOn()) pictures->StopMotion(layer);
  return kTranslateDoneGoOn;
}

int CTransEndChangeSpriteInfoAnime::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  // The motion is not frozen midway: stopping takes it to its end.
  Pictures(m)->StopMotion(P(command, 0));
  return kTranslateDoneGoOn;
}

int CTransDeleteScAll::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  for (const StandingPlace& place : kPlaces) {
    // Covers all 18 layers of the six places, 200-202 up to 700-702.
    for (int i = 0; i < 3; ++i) m->DeleteLayer(place.layer + i, true);
  }
  return kTranslateDoneGoOn;
}

int CTransDeleteCgAll::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  Pictures(m)->DeleteAllLayers(true);
  // With every layer gone, an opaque black one is put on the base layer so the screen has a
  // defined backdrop.
  m->PutColorLayer(CTalkManager::kBaseLayer, true, 0xFF000000u, m->GetScreenWidth(), m->GetScreenHeight());
  Pictures(m)->FinishShow(CTalkManager::kBaseLayer);
  m->DeleteLayer(kBackgroundLayer, true);
  m->DeleteLayer(kEventLayer, true);
  for (const StandingPlace& place : kPlaces) m->DeleteLayer(place.layer, true);
  return kTranslateDoneGoOn;
}

int CTransLoadSpriteAura::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  const int layer = P(command, 3);
  MarkSeen(m, S(command, 0));
  // Loads like a sprite, with parameter 7 as the aura's extra argument.
  LoadShown(m, command, layer, [&](bool now) { Pictures(m)->LoadAura(layer, now, S(command, 0), P(command, 7)); });
  Place(m, layer, P(command, 0), P(command, 1), P(command, 2), kSideAnime, kLayoutWidth, PlaceY::kStanding);
  Pictures(m)->SetBright(layer, kBright);
  return kTranslateDoneGoOn;
}

namespace {

// Opcodes 90 and 91: a scrolling picture shown at once, turned and blended as the command says.
void LoadScroll(CTalkManager* m, const SCRIPT_COMMAND& c, bool horizontal) {
  CTalkCgImageManager* pictures = Pictures(m);
  const int layer = P(c, 0);
  // The speed is given in thousandths: 2500 becomes 2.5.
  const float speed = static_cast<float>(P(c, 3)) / 1000.0f;
  if (horizontal) {
    pictures->LoadScrollX(layer, true, S(c, 0), speed);
    // The scrolling axis starts at 0 and just the other one comes from the command, so p1 is
    // ignored here and p2 in the vertical case.
    pictures->SetPosition(layer, 0, P(c, 2));
  } else {
    pictures->LoadScrollY(layer, true, S(c, 0), speed);
    pictures->SetPosition(layer, P(c, 1), 0);
  }
  pictures->SetBright(layer, 255);
  pictures->FinishShow(layer);
  // The centre is taken as given; there is no flag for the middle of the picture as in
  // CTransChangeSpriteInfo.
  pictures->SetRotate(layer, P(c, 10), P(c, 11), P(c, 12));
  pictures->SetBlendMode(layer, P(c, 4));
  MarkSeen(m, S(c, 0));
}

}  // namespace

int CTransLoadScrollX::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  LoadScroll(m, command, true);
  return kTranslateDoneGoOn;
}

int CTransLoadScrollY::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  LoadScroll(m, command, false);
  return kTranslateDoneGoOn;
}

int CTransLoadSprite2::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  const int layer = P(command, 3);
  CTalkCgImageManager* pictures = Pictures(m);
  MarkSeen(m, S(command, 0));
  pictures->LoadImage(layer, true, S(command, 0));
  // Parameter 4 is the blend mode here and not the way of showing, which is why this command does
  // not go through LoadShown and shows the picture at once.
  pictures->SetBlendMode(layer, P(command, 4));
  pictures->FinishShow(layer);
  Place(m, layer, P(command, 0), P(command, 1), P(command, 2), kSideSprite, kLayoutWidth, PlaceY::kStanding);
  pictures->SetBright(layer, kBright);
  return kTranslateDoneGoOn;
}

int CTransLoadText::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  const SCRIPT_COMMAND& c = command;
  const int layer = P(c, 3);
  const uint32_t colour = OpaqueColour(P(c, 7), P(c, 8), P(c, 9));
  const uint32_t second = OpaqueColour(P(c, 10), P(c, 11), P(c, 12));
  // Maps the script's numbers to the layer's style: 0 becomes 3, 1 stays 1, and anything else
  // becomes 0.
  const int style = P(c, 13) == 0 ? 3 : (P(c, 13) == 1 ? 1 : 0);
  // Text colour, second colour, style, font kind (p14) and the size (p15: the font height in
  // pixels of the 1280 x 720 layout, 0 the font's own 12); the width follows the height.
  LoadShown(m, c, layer, [&](bool now) {
    m->PutTextLayer(layer, now, S(c, 0), colour, second, style, P(c, 14), 0, P(c, 15));
  });
  // The text is a picture layer, drawn in the layout and scaled with the window like every
  // picture: it is centred in the layout, not in the window.
  Place(m, layer, P(c, 0), P(c, 1), P(c, 2), kSideAnime, kLayoutWidth, PlaceY::kLayoutMiddle);
  Pictures(m)->SetBright(layer, kBright);
  return kTranslateDoneGoOn;
}

int CTransBeginParticle1::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  const int layer = P(command, 0);
  CTalkCgImageManager* pictures = Pictures(m);
  // The particle settings are built from this same command, beside the layer in parameter 0 and
  // the value in parameter 1.
  pictures->BeginParticle1(layer, true, P(command, 1), MakeParticleInitializeInfo(command));
  pictures->SetBright(layer, 255);
  pictures->FinishShow(layer);
  return kTranslateDoneGoOn;
}

int CTransEndParticle1::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  m->DeleteLayer(P(command, 0), true);
  return kTranslateDoneGoOn;
}

int CTransLoadAnime2::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  const int layer = P(command, 3);
  // While skipping, the animation is not loaded or marked as seen. The layer is still cleared, so
  // an older picture does not stay where the animation would have replaced it.
  if (m->IsSkipping()) {
    m->DeleteLayer(layer, false);
    return kTranslateDoneGoOn;
  }
  CTalkCgImageManager* pictures = Pictures(m);
  MarkSeen(m, S(command, 0));
  pictures->LoadAnime2(layer, S(command, 0), P(command, 8), P(command, 11) != 0);
  pictures->SetBlendMode(layer, P(command, 10));
  pictures->FinishShow(layer);
  // Placed against the real screen in both directions, not the layout: on a screen 768 high, a
  // height of 300 with y 0 gives 468.
  Place(m, layer, P(command, 0), P(command, 1), P(command, 2), kSideAnime, m->GetScreenWidth(), PlaceY::kBottom);
  pictures->SetBright(layer, kBright);
  return kTranslateDoneGoOn;
}

int CTransBeginMovie::Translate(const SCRIPT_COMMAND& command) {
  CTalkManager* m = GetMediator();
  PreTranslate(&command, m);
  const int layer = P(command, 3);
  // No position or brightness is set for a movie; the command supplies the layer and the file name
  // alone.
  Pictures(m)->BeginMovie(layer, true, S(command, 0));
  Pictures(m)->FinishShow(layer);
  return kTranslateDoneGoOn;
}

}  // namespace LumoGameSDK4th::GameLibrary
