/*
 * Cuts a picture into 64 x 64 cells and draws each as two triangles, transformed on the CPU and
 * sent as screen vertices. One progress value, 0 in place and 1024 fully scattered, scales the
 * turning angles and the flight offset, so incoming and outgoing draws run the same path in
 * opposite directions. The loops step two positions together: the cell on the screen and its place
 * inside the current tile of the picture.
 */
#include "transitions/trans3d_triangle_break.h"

#include <algorithm>
#include <cmath>

#include "core/random.h"
#include "gfx3d/d3d_device.h"
#include "transitions/trans3d_draw.h"
#include "transitions/trans3d_matrix.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

using namespace TransMatrix;

namespace {

constexpr int kCell = 64;
constexpr std::uint32_t kSeed = 32143;

struct Corner {
  float x, y, u, v;
};

}  // namespace

bool DrawTransTriangleBreak(bool incoming, bool randomDirection, bool fade, CD3DDevice* device, ITexture* picture,
                            int level) {
  if (device == nullptr || picture == nullptr) return false;
  bool result = false;
  if (incoming ? DrawToEnd(picture, level, &result) : DrawFromEnd(picture, level, &result)) return result;

  const int progress = incoming ? 1024 - level : level;
  const int alpha = !fade ? 255 : incoming ? level >> 2 : 255 - (level >> 2);
  const D3DCOLOR diffuse = TransAlphaColor(alpha);
  const SIZE size = picture->GetSize();
  const int W = static_cast<int>(size.cx), H = static_cast<int>(size.cy);
  // A triangle gets the same random numbers at each level and only progress changes its pose; a
  // generator that ran on between draws would make the triangles jump from frame to frame.
  Math::CRandom random(kSeed);
  const float radius = randomDirection ? std::sqrt(static_cast<float>(W * W + H * H))
                                       : std::sqrt(static_cast<float>((W / 2) * (W / 2) * 2));

  // A tumbling triangle also shows its back, which culling would drop.
  device->SetRenderState(D3DCULL_NONE);
  int tileRow = 0, ty = 0;
  for (int y0 = 0;; y0 += kCell) {
    int tileColumn = 0, tx = 0;
    for (int x0 = 0;; x0 += kCell) {
      // A cell beyond the tiles still takes its values, so the others keep theirs.
      CD3DTexture* tile = picture->GetTile(tileColumn, tileRow);
      SIZE image{}, allocated{};
      if (tile != nullptr) {
        tile->GetSize(&image);
        tile->GetTextureSize(&allocated);
      }
      // The divisor is the allocated texture size, which can exceed the image; the minimum of 1
      // keeps the division defined when there is no tile.
      const float texW = static_cast<float>(std::max<LONG>(allocated.cx, 1));
      const float texH = static_cast<float>(std::max<LONG>(allocated.cy, 1));
      const float u0 = static_cast<float>(tx) / texW, u1 = static_cast<float>(tx + kCell) / texW;
      const float v0 = static_cast<float>(ty) / texH, v1 = static_cast<float>(ty + kCell) / texH;
      const int cx = x0 + kCell / 2, cy = y0 + kCell / 2;
      const Corner triangles[2][3] = {
          {{0, 0, u0, v0}, {kCell, 0, u1, v0}, {0, kCell, u0, v1}},
          {{kCell, 0, u1, v0}, {kCell, kCell, u1, v1}, {0, kCell, u0, v1}},
      };
      for (const auto& triangle : triangles) {
        const std::uint32_t a = random.GenRand(), b = random.GenRand(), c = random.GenRand();
        // 512 steps are a full turn: at progress 1024 the z angle reaches up to 2047, just under
        // four turns, the others up to 511.
        const int zAngle = progress * static_cast<int>(a & 0x7FFu) / 1024;
        const int xAngle = progress * static_cast<int>(b & 0x1FFu) / 1024;
        const int yAngle = progress * static_cast<int>(c & 0x1FFu) / 1024;
        float fx = 0.0f, fy = 0.0f;
        if (randomDirection) {
          const int e = static_cast<int>(random.GenRand() & 511u);
          const float s = S(progress >> 3);
          fx = C(e) * radius * s;
          fy = S(e) * radius * s;
        } else {
          const int dx = cx - W / 2, dy = cy - H / 2;
          const float dist = std::sqrt(static_cast<float>(dx * dx + dy * dy));
          const double phi = dx + 1 == 0 ? 0.0 : std::atan2(static_cast<double>(dy), static_cast<double>(dx + 1));
          // Cells near the centre fly farthest: at full progress in 640 x 480 the radius is about
          // 452, so the cell at dx = -32, dy = -16 moves about 417 pixels and the top left one
          // about 97.
          const float f = (radius - dist) * static_cast<float>(progress) / 1024.0f;
          fx = static_cast<float>(std::cos(phi)) * f;
          fy = static_cast<float>(std::sin(phi)) * f;
        }
        if (tile == nullptr) continue;
        // Both triangles of a cell turn about the cell's centre, so that point goes to the origin
        // before the rotations.
        D3DXMATRIX m = Multiply(Translation(-kCell / 2, -kCell / 2), RotationX(xAngle));
        m = Multiply(m, RotationZ(zAngle));
        m = Multiply(m, RotationY(yAngle, -1.0f));
        m = Multiply(m, Translation(static_cast<float>(cx) + fx, static_cast<float>(cy) + fy));
        TexturedScreenVertex vertices[3];
        for (int i = 0; i < 3; ++i) {
          const D3DXVECTOR3 local{triangle[i].x, triangle[i].y, 0.0f};
          D3DXVECTOR3 p;
          Vec3TransformCoord(&p, &local, &m);
          vertices[i] = TexturedScreenVertex{p.x, p.y, 0.0f, 1.0f, diffuse, triangle[i].u, triangle[i].v};
        }
        tile->DrawVertices(vertices, sizeof(TexturedScreenVertex), kTexturedScreenVertexFVF, D3DPT_TRIANGLESTRIP, 1);
      }
      tx += kCell;
      if (tx >= image.cx) {
        ++tileColumn;
        tx = 0;
      }
      // Tested after the draw, so a partly covered edge cell is included: a width of 800 takes 13
      // columns, the last from 768 to 832.
      if (!(x0 + kCell < W)) break;
    }
    ty += kCell;
    const SIZE rowImage = picture->GetTileSize(0, tileRow);
    if (ty >= rowImage.cy) {
      ++tileRow;
      ty = 0;
    }
    if (!(y0 + kCell < H)) break;
  }
  device->SetRenderState(D3DCULL_CCW);
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
