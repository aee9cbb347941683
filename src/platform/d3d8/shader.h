// Shaders of the software device: the assembler behind D3DXAssembleShader (vs.1.0/1.1 and
// ps.1.0-1.4 text to our token stream), the decoder the device uses on creation, and the
// interpreters that run a decoded program per vertex and per pixel.
//
// Token stream: a version token (D3DPS_VERSION / D3DVS_VERSION), then per instruction an
// opcode token (bits 0-15 opcode, 16-19 operand count, bit 24 saturate, bit 30 co-issue)
// followed by its operand tokens (bit 31 set; bits 0-10 register number, 11-14 write mask,
// 15-22 swizzle, two bits a component, 23-25 source modifier, 26-29 register type), and the
// end token 0x0000FFFF.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/win_types.h"

namespace platform::d3d8 {

enum class ShaderOp : std::uint16_t {
  kNop = 0,
  kMov,
  kAdd,
  kSub,
  kMul,
  kMad,
  kMin,
  kMax,
  kDp3,
  kDp4,
  kLrp,
  kCmp,
  kTex,     // ps.1.0-1.3: tex tN
  kTexcrd,  // ps.1.4
  kTexld,   // ps.1.4
  kPhase,   // ps.1.4
  kCount
};

enum class RegType : std::uint8_t {
  kTemp = 0,     // r
  kInput,        // v
  kConst,        // c
  kTexture,      // t
  kPosition,     // oPos
  kTexCoordOut,  // oT
  kColorOut,     // oD
};

enum class SrcMod : std::uint8_t { kNone = 0, kComplement, kBx2, kNegate };

struct ShaderOperand {
  RegType type = RegType::kTemp;
  int index = 0;
  int mask = 0xF;                 // write mask, bit 0 = x/r .. bit 3 = w/a
  std::uint8_t swizzle[4] = {0, 1, 2, 3};
  SrcMod modifier = SrcMod::kNone;
};

struct ShaderInstruction {
  ShaderOp op = ShaderOp::kNop;
  bool saturate = false;
  bool coissue = false;
  int source_count = 0;
  ShaderOperand dest;
  ShaderOperand source[3];
};

struct CompiledPixelShader;

struct ShaderProgram {
  bool pixel = false;
  int major = 1;
  int minor = 0;
  std::vector<ShaderInstruction> instructions;
  // Pixel shaders: the program worked out once for runs of pixels (RunPixelShaderBatch).
  std::shared_ptr<const CompiledPixelShader> compiled;
};

// Assembles shader text of exactly `length` bytes. On failure returns false with a reason.
bool AssembleShader(const char* text, std::size_t length, std::vector<DWORD>* tokens, std::string* error);
std::vector<DWORD> EncodeShader(const ShaderProgram& program);
// Decodes and validates a token stream; false for anything our assembler does not make.
bool DecodeShader(const DWORD* tokens, bool pixel, ShaderProgram* program);

// Per-pixel inputs of a pixel shader.
struct PixelShaderInput {
  float coords[8][4];     // interpolated texture-coordinate sets
  float diffuse[4];       // v0, 0..1 (r, g, b, a)
  const float (*constants)[4] = nullptr;  // c0-c7, already clamped to [-1, 1]
  // Samples stage `stage` at (u, v) into rgba in 0..1.
  void (*sample)(void* context, int stage, float u, float v, float out[4]) = nullptr;
  void* context = nullptr;
};

// Runs the pixel shader; out is r0 (r, g, b, a), saturated to [0, 1].
void RunPixelShader(const ShaderProgram& program, const PixelShaderInput& input, float out[4]);

// ---- Runs of pixels ----
// A decoded pixel shader is also compiled into a list of operations over a batch of pixels
// (one row of floats a register component), so the per-instruction work is done once a batch
// and the loops vectorise. Every operation is the interpreter's, in the same order on the same
// float values: a batch gives exactly the colours RunPixelShader gives pixel by pixel.

constexpr int kPixelBatch = 64;

struct PixelBatch {
  // Rows of the register file; the caller fills the coordinate and diffuse rows through the
  // accessors below before each RunPixelShaderBatch.
  alignas(32) float rows[128][kPixelBatch];
  float* Coords(int set, int component) { return rows[kCoordRow + 2 * set + component]; }
  float* Diffuse(int channel) { return rows[kDiffuseRow + channel]; }
  // Samples stage `stage` at `count` coordinates into the rows rgba[0..3] (r, g, b, a), 0..1.
  void (*sample)(void* context, int stage, const float* u, const float* v, int count, float* const rgba[4]) = nullptr;
  void* context = nullptr;
  // Run with AVX2 (set only where the processor has it); the same values either way.
  bool wide = false;
  // The program and constants the fixed rows were last loaded for (PreparePixelBatch).
  std::shared_ptr<const CompiledPixelShader> prepared;
  bool prepared_constants_given = false;
  float prepared_constants[8][4] = {};

  static constexpr int kDiffuseRow = 48;
  static constexpr int kCoordRow = 88;
};

// What the caller must supply for a program: the coordinate sets it reads (bit n: set n) and
// whether it reads the diffuse colour.
int PixelShaderCoordMask(const ShaderProgram& program);
bool PixelShaderReadsDiffuse(const ShaderProgram& program);
// A program that only samples stages and sums their colours weighted by constants into r0
// (mul r0, tA, cA then mad r0, tB, cB, r0 ..., run as the batch's sum of products): the taps in
// the order they are summed, each its stage and, per channel (r, g, b, a), the constant
// component it is weighted by (register x 4 + component). False for any other program.
struct TapSumShape {
  int taps = 0;
  int stage[4] = {};
  int weight[4][4] = {};
};
bool PixelShaderTapSum(const ShaderProgram& program, TapSumShape* shape);
// Loads the constants (c0-c7, already clamped) and the fixed rows; once for any number of
// batches drawn with the same constants (a batch already loaded for the same program and
// constants is left as it is).
void PreparePixelBatch(const ShaderProgram& program, const float (*constants)[4], PixelBatch* batch);
// Runs the program on the first `count` pixels of the batch; out[i] = r0 saturated, each
// channel rounded to 8 bits (half away from zero) as 0xAARRGGBB.
void RunPixelShaderBatch(const ShaderProgram& program, int count, PixelBatch* batch, std::uint32_t* out);

struct VertexShaderOutput {
  float position[4];
  float texcoord[8][4];
  float diffuse[4];
  int texcoord_written = 0;  // bit mask of the oT registers written
};

// Runs the vertex shader on the input registers v0-v15 with the constants c0-c95.
void RunVertexShader(const ShaderProgram& program, const float inputs[16][4], const float (*constants)[4],
                     VertexShaderOutput* out);

}  // namespace platform::d3d8
