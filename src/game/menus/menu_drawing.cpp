/*
 * Maps the menus' 1280-wide logical layout onto the window. MenuScreenScale gives the factor,
 * PlaceMenuItem turns it into a matrix for one item, and DrawMenuEmblem puts a turn in front of
 * that matrix.
 */
#include "game/menus/menu_drawing.h"

#include "core/debug_print.h"
#include "game/app.h"
#include "gfx3d/matrix.h"

float MenuScreenScale(CApp* app) {
  if (app == nullptr) return 1.0f;
  int w = app->m_ConfigData.GetScreenWidth();
  // With no width set, the client area's is used; if that is 0 too, the result is 1. A width of
  // 1920 gives 1.5.
  if (w <= 0) {
    int h = 0;
    app->GetClientSize(w, h);
  }
  return w > 0 ? static_cast<float>(w) / 1280.0f : 1.0f;
}

bool LoadMenuPicture(GameSdk::G3::CTextureMulti& picture, const std::string& fileName, const char* screen) {
  picture.Release();
  if (fileName.empty()) return false;
  if (picture.CreateFromFile(fileName.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) return true;
  GameSdk::Aux::DebugPrint("%s : 画像を読み込めません : %s", screen, fileName.c_str());
  return false;
}

D3DXMATRIX PlaceMenuItem(const D3DXMATRIX* scale, float f, float x, float y) {
  D3DXMATRIX move, world;
  // The move follows the scaling, so it must carry f itself: x = 100 at f = 1.5 lands at 150.
  GameSdk::G3::MatrixTranslation(&move, x * f, y * f, 0.0f);
  GameSdk::G3::MatrixMultiply(&world, scale, &move);
  return world;
}

void DrawMenuEmblem(GameSdk::Objects::CDivideTexture& sheet, const D3DXMATRIX* scale, float f, float x, float y,
                    int angle, int cell) {
  if (sheet.GetTexture() == nullptr) return;
  // -90 becomes 270 and 360 becomes 0.
  if (angle < 0) angle += 360;
  if (angle >= 360) angle -= 360;
  const SIZE size = sheet.GetCellSize();
  // The turn about the vertical axis through the cell's centre, then the screen's scale and the
  // place; the cell itself is drawn from the matrix origin.
  D3DXMATRIX turn, world;
  GameSdk::G3::MatrixRotationCenter(&turn, 0.0f, static_cast<float>(angle) * 3.14159265f / 180.0f, 0.0f, size.cx,
                                    size.cy);
  const D3DXMATRIX place = PlaceMenuItem(scale, f, x, y);
  GameSdk::G3::MatrixMultiply(&world, &turn, &place);
  sheet.DrawCellMatrix(&world, 0.0f, 0.0f, 0xFFFFFFFFu, cell, 0);
}
