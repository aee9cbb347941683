#include "script_reference.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "adv_script_text.h"
#include "talk/layers/effect_limits.h"
#include "talk/layers/talk_cg_image_noise.h"
#include "talk/layers/talk_cg_image_rain.h"
#include "talk/layers/talk_cg_image_sand.h"
#include "transitions/trans3d_factory.h"

namespace advtext {

namespace {

namespace gl = LumoGameSDK4th::GameLibrary;

// What a command does, and whether it holds the story. A command that is not listed here still
// gets its line and its parameters from the compiler's table.
struct CommandNote {
  const char* what;
  bool holds;  // the story stops there for this frame (or longer: see what)
};

const std::map<std::string, CommandNote>& CommandNotes() {
  static const std::map<std::string, CommandNote> notes = {
      {"Comment", {"Does nothing; `@text=` can carry a note.", false}},
      {"Wait", {"Waits `ms`, and with `click=1` for a click as well. Not fixed waits are scaled by the effect speed "
                "setting and cut short while skipping or when waits are turned off. A negative time waits for nothing.",
                true}},
      {"ShowMsgWindow", {"Shows the message window.", true}},
      {"HideMsgWindow", {"Hides the message window.", true}},
      {"ShowMsg", {"Shows one message and waits for the click that pages it. A `voice` is looked for as written, "
                   "then in `voice\\kok\\`, `voice\\miy\\`, `voice\\com\\` and `voice\\sis\\`.",
                   true}},
      {"ShowBalloon", {"Does nothing here.", true}},
      {"HideBalloon", {"Does nothing here.", false}},
      {"HideAllBalloon", {"Does nothing here.", false}},
      {"UpdateCg", {"Runs a transition from what the screen showed to the pictures staged since (see the trap "
                    "below). `trans=2` fades by the grey levels of the `rule` picture. It holds the story for one "
                    "frame only: follow it with a `Wait` as long as `ms` to let the transition finish.",
                    true}},
      {"LoadBg", {"Puts a background on layer 100 (and clears layers 101-103), shown at once.", false}},
      {"LoadCg", {"Puts an event picture on layer 102, shown at once.", false}},
      {"DeleteBg", {"Replaces the background by one colour.", false}},
      {"LoadSc", {"Puts a character in standing place 0-5 (layers 200, 400, 300, 600, 500, 700), shown at once.",
                  false}},
      {"DeleteSc", {"Removes the character of a standing place.", false}},
      {"LoadSprite", {"Puts a picture on any layer: at once (`animate=0`), or staged for the next `UpdateCg` with "
                      "an appearing motion (`animate=1`).",
                      false}},
      {"LoadSpriteAnime", {"As LoadSprite, with a frame animation of `frames` pictures.", false}},
      {"DeleteSprite", {"Removes a layer, at once or with a disappearing motion.", false}},
      {"ChangeSpriteInfo", {"Changes the place, scale, rotation, turn, brightness or blur of a layer; each group "
                            "takes effect only with its `set_...=1`.",
                            false}},
      {"BeginChangeSpriteInfoAnime", {"Gives a layer a key-frame motion text (keys below) and starts it.", false}},
      {"EndChangeSpriteInfoAnime", {"Ends a layer's key-frame motion; the layer takes its end state at once.",
                                    false}},
      {"DeleteScAll", {"Removes every standing place.", false}},
      {"DeleteCgAll", {"Removes every layer and puts the black base back.", false}},
      {"PlayBGM", {"Plays music on a music channel, looping.", false}},
      {"StopBGM", {"Stops a music channel.", false}},
      {"StopAllBGM", {"Stops every music channel.", false}},
      {"SetBGMVolume", {"Fades a music channel's volume.", false}},
      {"SetBGMPan", {"Fades a music channel's pan.", false}},
      {"PlaySE", {"Plays a sound effect on an effect channel.", false}},
      {"StopSE", {"Stops an effect channel.", false}},
      {"StopAllSE", {"Stops every effect channel.", false}},
      {"SetSEVolume", {"Fades an effect channel's volume.", false}},
      {"SetSEPan", {"Fades an effect channel's pan.", false}},
      {"StopAllSound", {"Stops every channel of every kind and the message voice.", false}},
      {"PlayVoice", {"Plays a voice on a voice channel (`second=1`: on the second voice's channels).", false}},
      {"StopVoice", {"Stops a voice channel.", false}},
      {"StopAllVoice", {"Stops every voice channel.", false}},
      {"SetVoiceVolume", {"Fades a voice channel's volume.", false}},
      {"SetVoicePan", {"Fades a voice channel's pan.", false}},
      {"MultiPlayBGM", {"Does nothing here.", false}},
      {"MultiPlaySE", {"Does nothing here.", false}},
      {"MultiPlayVoice", {"Plays several voice files one after another.", false}},
      {"FlushCmd", {"Flashes the screen in a colour, and waits for the flash.", true}},
      {"BeginNoise", {"Puts the noise layer (layer 10000).", false}},
      {"EndNoise", {"Removes the noise layer.", false}},
      {"BeginShake", {"Shakes the screen.", false}},
      {"EndShake", {"Ends the shake.", false}},
      {"IsPlayView", {"In a scene replay, jumps to `target`; else goes on.", false}},
      {"Zangeki", {"Puts a slash effect on layer 100001.", false}},
      {"DelZangeki", {"Removes the slash effect.", false}},
      {"IsZangekiWait", {"Holds the story until the slash effect or movie on layer 100001 has ended.", true}},
      {"BeginMotionBlur", {"Turns motion blur on.", false}},
      {"EndMotionBlur", {"Turns motion blur off.", false}},
      {"BeginFog", {"Does nothing here.", false}},
      {"EndFog", {"Removes the fog layers.", false}},
      {"BeginSand", {"Puts the sand layer (layer 9998).", false}},
      {"EndSand", {"Removes the sand layer.", false}},
      {"BeginRain", {"Puts the rain layer (layer 9997).", false}},
      {"EndRain", {"Removes the rain layer.", false}},
      {"BeginRainEx", {"Puts the second rain layer (layer 9996), bursting from (`x`, `y`).", false}},
      {"EndRainEx", {"Removes the second rain layer.", false}},
      {"LoadSpriteAura", {"As LoadSprite, with an aura around the picture.", false}},
      {"PushMessageLog", {"Adds a message to the log without showing it.", false}},
      {"LoadScrollX", {"Puts a picture that scrolls sideways.", false}},
      {"LoadScrollY", {"Puts a picture that scrolls up or down.", false}},
      {"LoadSprite2", {"Puts a picture with a blend mode, shown at once.", false}},
      {"LoadText", {"Puts a text, drawn once into a picture layer; `file` is the text itself.", false}},
      {"BeginNoise2", {"Puts the noise layer made from a picture of yours.", false}},
      {"BeginParticle1", {"Puts a particle layer of `kind` 0-5 with up to five pictures.", false}},
      {"EndParticle1", {"Removes a particle layer.", false}},
      {"LoadAnime2", {"Puts an animation described by a text file.", false}},
      {"BeginWave", {"Starts the wave distortion of a layer.", false}},
      {"EndWave", {"Stops it.", false}},
      {"BeginMovie", {"Puts a movie layer.", false}},
      {"EndMovie", {"Removes a movie layer.", false}},
  };
  return notes;
}

// Where a parameter's meaning names the values the compiler takes (for a parameter with a range).
constexpr std::string_view kRange = "{range}";

// Units and meanings by parameter name; a name means the same in every command that has it.
const std::map<std::string, const char*>& ParamNotes() {
  static const std::map<std::string, const char*> notes = {
      {"ms", "milliseconds"},
      {"fixed", "1: not scaled by the effect speed, not cut short when waits are off"},
      {"click", "1: wait for a click too"},
      {"left", "1: a left click ends the wait"},
      {"right", "1: a right click ends the wait"},
      {"name", "speaker name"},
      {"text", "message text"},
      {"voice", "voice file"},
      {"volume", "percent"},
      {"pan", "pan (0: centre)"},
      {"trans", "transition number {range} (table below)"},
      {"level", "softness of the rule edge, {range}"},
      {"rule", "rule picture (`trans=2`)"},
      {"file", "file name, from the game folder (`bg\\room.bmp`)"},
      {"files", "file names"},
      {"file2", "second picture"},
      {"file3", "third picture"},
      {"file4", "fourth picture"},
      {"file5", "fifth picture"},
      {"motion", "motion kind {range} (table below)"},
      {"animate", "how it shows, {range}: 0 at once, 1 staged with a motion"},
      {"mode", "placement {range}: 0 at (x, y), 1 centred, 2 left, 3 right; x and y then shift it"},
      {"x", "pixels, 1280 x 720 layout"},
      {"y", "pixels, 1280 x 720 layout"},
      {"layer", "layer number (greater is in front)"},
      {"place", "standing place {range}"},
      {"r", "red {range}"},
      {"g", "green {range}"},
      {"b", "blue {range}"},
      {"ch", "channel {range}"},
      {"fade", "fade time in milliseconds"},
      {"repeat", "times to play (0: endless)"},
      {"second", "1: the second voice"},
      {"rotation", "field rotation, 1/256 turn"},
      {"speed", "speed"},
      {"budget", "grains or drops at most (clamped to 10000)"},
      {"rate", "particles a second (clamped to 20000)"},
      {"kind", "kind"},
      {"speed_ms", "particle time in milliseconds"},
      {"swing_ms", "swing time in milliseconds"},
      {"direction", "direction, 1/512 turn"},
      {"spread", "spread, 1/512 turn"},
      {"loop", "1: loop"},
      {"target", "label or id to jump to"},
      {"strength", "strength (0: the kind's own)"},
      {"in_ms", "fade-in milliseconds"},
      {"out_ms", "fade-out milliseconds"},
      {"wait_ms", "milliseconds to wait (`wait=4`)"},
      {"time", "milliseconds a frame"},
      {"blend", "blend mode {range}: 0 alpha, 1 add, 2 subtract"},
  };
  return notes;
}

// Meanings of one command's parameter where it differs from the name's meaning above or where
// the name alone says too little; "Command.name".
const std::map<std::string, const char*>& CommandParamNotes() {
  static const std::map<std::string, const char*> notes = {
      {"BeginChangeSpriteInfoAnime.motion", "the motion text (keys below)"},
      {"BeginMotionBlur.level", "blur strength"},
      {"EndMotionBlur.level", "frames the blur fades out over (0: at once)"},
      {"LoadSpriteAnime.frames", "pictures side by side in `file`, of equal width (0: 1)"},
      {"LoadSpriteAnime.step", "pictures to step on each frame; 0 or 1 with `crossfade=1`: a fade of that many frames "
                               "from one picture to the next"},
      {"LoadSpriteAnime.crossfade", "1: each picture fades into the next (with `step` 0 or 1)"},
      {"ChangeSpriteInfo.mode", "placement {range} (with `set_pos=1`): 0 at (x, y), 1 centred, 2 left, 3 right"},
      {"ChangeSpriteInfo.scale_x", "width, 1000 = as loaded (with `set_scale=1`)"},
      {"ChangeSpriteInfo.scale_y", "height, 1000 = as loaded (with `set_scale=1`)"},
      {"ChangeSpriteInfo.scale_cx", "scaling centre, pixels from the picture's left"},
      {"ChangeSpriteInfo.scale_cy", "scaling centre, pixels from the picture's top"},
      {"ChangeSpriteInfo.scale_mid_x", "1: the scaling centre's x is the picture's middle (`scale_cx` unread)"},
      {"ChangeSpriteInfo.scale_mid_y", "1: the scaling centre's y is the picture's middle (`scale_cy` unread)"},
      {"ChangeSpriteInfo.angle", "rotation, 1/512 turn (with `set_rot=1`)"},
      {"ChangeSpriteInfo.rot_cx", "rotation centre, pixels from the picture's left"},
      {"ChangeSpriteInfo.rot_cy", "rotation centre, pixels from the picture's top"},
      {"ChangeSpriteInfo.rot_mid_x", "1: the rotation centre's x is the picture's middle"},
      {"ChangeSpriteInfo.rot_mid_y", "1: the rotation centre's y is the picture's middle"},
      {"ChangeSpriteInfo.bright", "brightness {range}, 255 as drawn (with `set_bright=1`)"},
      {"ChangeSpriteInfo.set_pos", "1: apply `mode`, `x`, `y`"},
      {"ChangeSpriteInfo.set_scale", "1: apply the scale group"},
      {"ChangeSpriteInfo.set_rot", "1: apply the rotation group and the turns"},
      {"ChangeSpriteInfo.set_bright", "1: apply `bright`"},
      {"ChangeSpriteInfo.blur", "blur strength, 0 none (with `set_blur=1`)"},
      {"ChangeSpriteInfo.set_blur", "1: apply `blur`"},
      {"ChangeSpriteInfo.turn_x", "turn about the across axis, 1/512 turn (with `set_rot=1`)"},
      {"ChangeSpriteInfo.turn_y", "turn about the upright axis, 1/512 turn (with `set_rot=1`)"},
      {"FlushCmd.ms", "milliseconds the colour holds (without fades: the flash's length)"},
      {"FlushCmd.fade_in", "1: fade into the colour over `in_ms`"},
      {"FlushCmd.fade_out", "1: fade back out over `out_ms`"},
      {"FlushCmd.wait", "with a fade, what the story waits for, {range}: 0 nothing, 1 the fade-in, 2 and the hold, 3 "
                        "and the fade-out, 4 `wait_ms`; without fades it waits for the flash"},
      {"BeginShake.kind", "shake {range}: 0 sideways, 1 up and down (a steady jitter); 2 sideways, 3 up and down (a "
                          "swing); 4 sideways, 5 up and down (dying away, ends by itself); 6, 7 random jolts; 8 "
                          "random, dying away (ends by itself); 4, 5 and 6 are not started while skipping"},
      {"BeginShake.strength", "pixels (0: the kind's own: 2, 32, 30 or 3)"},
      {"Zangeki.variant", "slash pattern"},
      {"Zangeki.a", "first number of the slash pattern"},
      {"Zangeki.b", "second number of the slash pattern"},
      {"LoadSpriteAura.aura", "aura kind"},
      {"LoadScrollX.speed", "pixels a frame, in thousandths (negative: the other way)"},
      {"LoadScrollY.speed", "pixels a frame, in thousandths (negative: the other way)"},
      {"LoadScrollX.angle", "rotation, 1/512 turn"},
      {"LoadScrollY.angle", "rotation, 1/512 turn"},
      {"LoadScrollX.rot_cx", "rotation centre x, pixels"},
      {"LoadScrollX.rot_cy", "rotation centre y, pixels"},
      {"LoadScrollY.rot_cx", "rotation centre x, pixels"},
      {"LoadScrollY.rot_cy", "rotation centre y, pixels"},
      {"LoadScrollX.y", "pixels from the top, 1280 x 720 layout"},
      {"LoadScrollY.x", "pixels from the left, 1280 x 720 layout"},
      {"LoadText.file", "the text itself, not a file name"},
      {"LoadText.r", "text colour, red {range}"},
      {"LoadText.g", "text colour, green {range}"},
      {"LoadText.b", "text colour, blue {range}"},
      {"LoadText.r2", "outline or shadow colour, red {range}"},
      {"LoadText.g2", "outline or shadow colour, green {range}"},
      {"LoadText.b2", "outline or shadow colour, blue {range}"},
      {"LoadText.align", "edge: 0 a one-pixel outline in (`r2`, `g2`, `b2`), 1 a shadow 2 pixels right and down in "
                         "that colour, any other value none"},
      {"LoadText.font", "typeface: 0 gothic, 1 proportional gothic, 2 mincho, 3 proportional mincho; another value "
                        "the system's default"},
      {"LoadText.size", "character height in pixels of the 1280 x 720 layout, the width following it (0: the "
                        "font's own 12 pixels)"},
      {"BeginParticle1.kind", "particle motion {range}"},
      {"LoadAnime2.time", "frames each picture shows"},
      {"BeginWave.speed", "how fast the wave runs"},
      {"BeginWave.pitch", "distance between crests"},
      {"BeginWave.amplitude", "how far a row is shifted, pixels"},
      {"BeginSand.speed", "grain speed"},
      {"BeginRain.speed", "drop speed"},
      {"BeginRainEx.speed", "drop speed"},
  };
  return notes;
}

// Appended rather than joined with +, which g++ 12 at -O3 warns about wrongly (-Wrestrict).
std::string Slot(const CommandParam& p) {
  std::string slot(1, p.kind);
  slot += std::to_string(p.index);
  return slot;
}

void AppendCommands(std::string* out) {
  *out += "## Commands\n\n";
  *out += "Every parameter not given is 0 (numbers) or empty (texts). A parameter marked *needed* must be given: "
          "the compiler reports a command without it. A number whose meaning gives its values (`0-5`) is refused "
          "outside them when it is given by the parameter's name (by number, `p0=`, it is not checked): the player "
          "would do nothing with it, or not what it seems to say. \"Holds\" means the story stops at that command "
          "for this frame; every other command is followed at once by the next one in the same frame.\n\n";
  for (const CommandInfo& c : CommandTable()) {
    auto note = CommandNotes().find(c.name);
    *out += "### " + c.name + "\n\n";
    *out += "Opcode " + std::to_string(c.opcode) + ".";
    if (note != CommandNotes().end()) {
      *out += std::string(note->second.holds ? " Holds." : "") + " " + note->second.what;
    }
    *out += "\n\n";
    if (c.params.empty()) {
      *out += "No parameters.\n\n";
      continue;
    }
    *out += "| parameter | slot | meaning | default |\n|---|---|---|---|\n";
    for (const CommandParam& p : c.params) {
      auto own = CommandParamNotes().find(c.name + "." + p.name);
      auto meaning = ParamNotes().find(p.name);
      std::string what = own != CommandParamNotes().end()   ? own->second
                         : meaning != ParamNotes().end()    ? meaning->second
                         : p.kind == 's'                    ? "text"
                                                            : "number";
      // The values the compiler takes, from its own table.
      if (p.ranged) {
        const std::string range = std::to_string(p.min) + "-" + std::to_string(p.max);
        const size_t at = what.find(kRange);
        what = at == std::string::npos ? what + " (" + range + ")" : what.replace(at, kRange.size(), range);
      }
      if (p.required) what += " (*needed*)";
      *out += "| `" + p.name + "` | " + Slot(p) + " | " + what + " | " +
              (p.required ? "-" : p.kind == 's' ? "empty" : p.kind == 'j' ? "none" : "0") + " |\n";
    }
    *out += "\n";
  }
}

void AppendTransitions(std::string* out) {
  namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
  *out += "## Transition numbers (`UpdateCg trans=`)\n\n| number | transition |\n|---|---|\n";
  for (int i = 0; i < g3::kTransitionNameCount; ++i) {
    const g3::TransitionName& row = g3::TransitionNameTable[i];
    if (row.number < 0) continue;  // not a script's number
    *out += "| " + std::to_string(row.number) + " | " + row.name + " |\n";
  }
  *out += "\n0 shows the staged pictures at once. 2 needs `rule=`.\n\n";
}

void AppendMotions(std::string* out) {
  *out += "## Motion kinds (`motion=` of LoadSprite, LoadSpriteAnime, LoadSpriteAura, LoadText; DeleteSprite)\n\n"
          "| kind | motion |\n|---|---|\n| 0 | none |\n| 1 | fade |\n";
  for (int n = 1; n <= 12; ++n)
    *out += "| " + std::to_string(2 * n) + ", " + std::to_string(2 * n + 1) + " | zoom " + std::to_string(n) +
            ", zoom " + std::to_string(n) + " with fade |\n";
  for (int n = 1; n <= 6; ++n)
    *out += "| " + std::to_string(24 + 2 * n) + ", " + std::to_string(25 + 2 * n) + " | move " + std::to_string(n) +
            ", move " + std::to_string(n) + " with fade |\n";
  *out += "| 38, 39 | rotate 1, with fade |\n| 40, 41 | rotate 2, with fade |\n| 42, 43 | noise distortion 1, 2 |\n\n";
  *out += "Key-frame motion text (BeginChangeSpriteInfoAnime `motion=`), one key a line; a name with a `+` before "
          "it is relative to where the previous key left the layer; the second word is not read:\n\n"
          "    pos_x - VALUE START FRAMES [quadratic]\n"
          "    pos_y - VALUE START FRAMES [quadratic]\n"
          "    bright - VALUE START FRAMES [quadratic]\n"
          "    blur - VALUE START FRAMES [quadratic]\n"
          "    scale_x - FACTOR CENTRE START FRAMES [quadratic]\n"
          "    scale_y - FACTOR CENTRE START FRAMES [quadratic]\n"
          "    scale - FACTOR CENTRE_X CENTRE_Y START FRAMES [quadratic]\n"
          "    rotate - ANGLE CENTRE_X CENTRE_Y START FRAMES [quadratic]\n\n"
          "START and FRAMES count frames (60 a second); each is clamped to " +
          std::to_string(gl::kMaxMotionFrames) + " (one hour). A centre is a number of pixels or `center`.\n\n";
}

void AppendPictures(std::string* out) {
  *out += "## Pictures the effects load by fixed names\n\n"
          "These come from the game folder; without them the effect runs but draws nothing (with `DebugMode 1` "
          "in `cfg\\init.ini` the player names every file it cannot open).\n\n"
          "| effect | pictures |\n|---|---|\n";
  *out += std::string("| BeginRain, BeginRainEx | `") + gl::CTalkCgImageRainBase::kRainPicture + "` |\n";
  *out += "| BeginSand |";
  for (const char* name : gl::CTalkCgImageSand::kGrainPictures) *out += std::string(" `") + name + "`";
  *out += " |\n";
  *out += std::string("| BeginNoise | `") + gl::CTalkCgImageNoise::kNoisePicture + "` |\n";
  *out += "| Zangeki | the pictures of the `zan\\` and `zanobj\\` folders |\n\n";
  *out += "Pictures are BMP files (24 or 32 bits); a `.png` name does not load.\n\n";
}

}  // namespace

std::string ScriptReference(const MessageWindow& window) {
  const std::string columns = std::to_string(window.columns);
  std::string out;
  out += "# The script language: author's reference\n\n"
         "Written by `tamsel_advscript_reference_writer` at build time from the compiler's own tables; do not edit by hand. "
         "README.md beside this file describes the text form (lines, labels, texts, ids).\n\n";
  out += "## Traps a first story meets\n\n"
         "- Pictures are staged, then shown by `UpdateCg`. A command that shows its picture at once (`LoadBg`, "
         "`LoadCg`, `LoadSc`, `LoadSprite animate=0`, `DeleteBg`) leaves nothing for the following transition: "
         "`UpdateCg trans=1 ms=1000` after `LoadBg` fades from the new picture to itself. Stage with "
         "`LoadSprite animate=1` (or put the background before the screen is shown).\n"
         "- `UpdateCg` does not hold the story until its transition ends; a `Wait ms=` as long as the transition "
         "follows it, or the next message appears over the transition.\n"
         "- Times are milliseconds and become frames at the game's `FPS`; waits and transitions that are not fixed "
         "are scaled by the player's effect-speed setting.\n"
         "- A command's id is its place (2, 3, 4, ...) unless `@id=` gives one; giving `@id=3` to the first command "
         "makes it share an id with the second, which the compiler reports.\n"
         "- Effect sizes are clamped: grains and drops to " +
         std::to_string(gl::kMaxEffectBudget) + ", particles to " + std::to_string(gl::kMaxParticleRate) +
         " a second.\n"
         "- A message (`ShowMsg text=`) shows at most " +
         std::to_string(window.lines) + " lines of " + columns +
         " bytes, a full-width character taking 2 and a half-width one 1: " +
         std::to_string((window.columns + 1) / 2) + " full-width or " + columns +
         " half-width characters a line (the sample's `MsgMaxLineNum` and `MsgMaxCharNum` in `cfg\\init.ini`). "
         "A line ends at a line feed of the text, or once it holds " + columns +
         " bytes (a full-width character that starts after " + std::to_string(window.columns - 1) +
         " bytes stays on the line); a line feed right after such an end starts no further line. The rest of a "
         "longer message is never shown: the click goes on to the next message. Given the game's `cfg\\init.ini` "
         "(`--settings`, as the sample's build does), the compiler warns about such a message.\n\n";
  AppendCommands(&out);
  AppendTransitions(&out);
  AppendMotions(&out);
  AppendPictures(&out);
  return out;
}

}  // namespace advtext
