/*
 * Plays small generated movies through a filter graph and checks what reaches the renderer and
 * when. Graph::Build connects the source to a RecordingRenderer, Run starts the streaming, and
 * Step moves the manual clock and waits for the streaming thread to catch up. The renderer stores
 * the number read from each picture with its delivery time, and the tests compare those records
 * with the expected schedule. After a Run, SettleManualClock lets the frame due at once arrive
 * before the clock moves.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <fstream>

#include "movie_fixture.h"
#include "platform/kernel/text_encoding.h"

namespace movietest {
namespace {

using ::testing::ElementsAre;

TEST_F(MovieTest, OffersBottomUpRgb24WithPaddedRows) {
  Graph g;
  ASSERT_EQ(g.Build(Silent()), S_OK);
  VIDEOINFOHEADER info = g.renderer->Info();
  // The media type is handed to the renderer once for the whole connection.
  EXPECT_EQ(g.renderer->Sets(), 1);
  EXPECT_EQ(info.bmiHeader.biWidth, 162);
  EXPECT_EQ(info.bmiHeader.biHeight, 120);  // positive: bottom-up
  EXPECT_EQ(info.bmiHeader.biBitCount, 24);
  EXPECT_EQ(info.bmiHeader.biSizeImage, 488u * 120u);  // 162 x 3 = 486, padded to 488
  // Times are in units of 100 ns, so 1,000,000 is the 100 ms of one frame at 10 frames a second.
  EXPECT_EQ(info.AvgTimePerFrame, 1000000);
  EXPECT_EQ(g.State(), State_Stopped);

  // The pins report their connection.
  IPin* in = nullptr;
  ASSERT_EQ(g.renderer->FindPin(u"In", &in), S_OK);
  IPin* peer = nullptr;
  EXPECT_EQ(in->ConnectedTo(&peer), S_OK);
  AM_MEDIA_TYPE type{};
  EXPECT_EQ(in->ConnectionMediaType(&type), S_OK);
  EXPECT_TRUE(IsEqualGUID(type.subtype, MEDIASUBTYPE_RGB24));
  // The returned type owns an allocated format block that the caller has to free, just as the pin
  // from ConnectedTo carries a reference to release.
  FreeMediaType(type);
  if (peer != nullptr) peer->Release();
  in->Release();
}

TEST_F(MovieTest, AJapaneseFileNameOpens) {
  MovieFolder& folder = MovieFolder::Get();
  // Called for its side effect: it makes silent.avi if no earlier test has, so that there is a
  // file to copy.
  Silent();
  const std::string name = platform::SjisToUtf8("動画.avi");
  std::filesystem::copy_file(folder.Host("silent.avi"), folder.Host(name),
                             std::filesystem::copy_options::overwrite_existing);
  Graph g;
  ASSERT_EQ(g.Build(folder.Win(name)), S_OK);
  EXPECT_EQ(g.renderer->Info().bmiHeader.biWidth, 162);
}

TEST_F(MovieTest, FramesArriveInOrderAtTheirTimesOnTheStreamingThread) {
  Graph g;
  ASSERT_EQ(g.Build(Silent()), S_OK);
  const DWORD t0 = timeGetTime();
  ASSERT_EQ(g.control->Run(), S_OK);
  ASSERT_TRUE(platform::SettleManualClock(1));
  EXPECT_EQ(g.State(), State_Running);
  // Frame 0 is already delivered. At 99 ms into each interval there must still be k frames, and 1
  // ms later k + 1, which pins every delivery to its exact millisecond.
  for (int k = 1; k < 10; ++k) {
    Step(99);
    ASSERT_EQ(g.renderer->Deliveries().size(), static_cast<std::size_t>(k)) << "early at frame " << k;
    Step(1);
    ASSERT_EQ(g.renderer->Deliveries().size(), static_cast<std::size_t>(k + 1)) << "late at frame " << k;
  }
  std::vector<Delivery> d = g.renderer->Deliveries();
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(d[k].number, k);
    EXPECT_EQ(d[k].clock - t0, static_cast<DWORD>(100 * k));
    EXPECT_EQ(d[k].start, 1000000LL * k);
    EXPECT_FALSE(d[k].on_caller_thread);
  }
  // The end: completion at the length, the position stays there, the last frame stays last.
  EXPECT_FALSE(g.Completed());
  // Frame 9 came at 900 ms; these 100 ms reach the movie's length of 1.0 s, so the last frame gets
  // its full time before completion.
  Step(100);
  EXPECT_TRUE(g.Completed());
  Step(500);
  EXPECT_DOUBLE_EQ(g.Position(), 1.0);
  EXPECT_EQ(g.renderer->Deliveries().size(), 10u);
  // Completion does not stop the graph; it stays in the running state until told otherwise.
  EXPECT_EQ(g.State(), State_Running);
}

TEST_F(MovieTest, LateFramesAreDroppedButTheLastIsAlwaysShown) {
  Graph g;
  ASSERT_EQ(g.Build(Silent()), S_OK);
  ASSERT_EQ(g.control->Run(), S_OK);
  ASSERT_TRUE(platform::SettleManualClock(1));
  // The clock jumps from 0 to 350 ms in one go. Frame 2, due at 200, is 150 ms late and dropped;
  // frame 3, due at 300, is 50 ms late, within one frame, and shown.
  Step(350);  // frames 1 and 2 are more than one frame late
  Step(5000);  // everything after 3 is late; 9 is the last
  EXPECT_THAT(g.renderer->Numbers(), ElementsAre(0, 3, 9));
  EXPECT_TRUE(g.Completed());
}

TEST_F(MovieTest, DurationAndStopTime) {
  Graph g;
  ASSERT_EQ(g.Build(Silent()), S_OK);
  REFTIME length = 0;
  ASSERT_EQ(g.position->get_Duration(&length), S_OK);
  EXPECT_DOUBLE_EQ(length, 1.0);
  {
    // A second graph is built while the first is still alive: 50 frames at 25 a second give 2.0 s.
    Graph tone;
    ASSERT_EQ(tone.Build(Tone()), S_OK);
    ASSERT_EQ(tone.position->get_Duration(&length), S_OK);
    EXPECT_DOUBLE_EQ(length, 2.0);
  }

  // Frame 4 starts at 0.4 and is shown; frame 5 would start at 0.5, past the stop time. Completion
  // and the final position then follow the stop time, not the movie's length.
  ASSERT_EQ(g.position->put_StopTime(0.45), S_OK);
  REFTIME stop = 0;
  ASSERT_EQ(g.position->get_StopTime(&stop), S_OK);
  EXPECT_DOUBLE_EQ(stop, 0.45);
  ASSERT_EQ(g.control->Run(), S_OK);
  ASSERT_TRUE(platform::SettleManualClock(1));
  for (int i = 0; i < 10; ++i) Step(100);
  EXPECT_THAT(g.renderer->Numbers(), ElementsAre(0, 1, 2, 3, 4));
  EXPECT_TRUE(g.Completed());
  EXPECT_DOUBLE_EQ(g.Position(), 0.45);
}

TEST_F(MovieTest, PauseHoldsPictureAndClockAndStopKeepsThePosition) {
  Graph g;
  ASSERT_EQ(g.Build(Silent()), S_OK);
  ASSERT_EQ(g.control->Run(), S_OK);
  ASSERT_TRUE(platform::SettleManualClock(1));
  Step(250);
  ASSERT_EQ(g.renderer->Deliveries().size(), 2u);  // 0, then 2 (1 was late)

  ASSERT_EQ(g.control->Pause(), S_OK);
  EXPECT_EQ(g.State(), State_Paused);
  FILTER_STATE renderer_state = State_Stopped;
  EXPECT_EQ(g.renderer->GetState(0, &renderer_state), S_OK);
  EXPECT_EQ(renderer_state, State_Paused);
  // A whole second passes while paused, yet no frame arrives and the position stays at 0.25.
  Step(1000);
  EXPECT_EQ(g.renderer->Deliveries().size(), 2u);
  EXPECT_DOUBLE_EQ(g.Position(), 0.25);

  ASSERT_EQ(g.control->Run(), S_OK);
  // The paused second does not count: 0.25 plus 50 ms is 0.3, exactly when frame 3 is due.
  Step(50);  // position 0.3: frame 3
  EXPECT_THAT(g.renderer->Numbers(), ElementsAre(0, 2, 3));

  ASSERT_EQ(g.control->Stop(), S_OK);
  EXPECT_EQ(g.State(), State_Stopped);
  platform::AdvanceManualClock(1000);
  // The second that passed after Stop is not added to the position.
  EXPECT_DOUBLE_EQ(g.Position(), 0.3);
  EXPECT_EQ(g.renderer->Deliveries().size(), 3u);

  // Running again goes on from where it stopped.
  ASSERT_EQ(g.control->Run(), S_OK);
  ASSERT_TRUE(platform::SettleManualClock(1));
  // From 0.3 on, 100 ms reach 0.4 and frame 4. Frame 3 is not delivered again, so the list grows
  // by one.
  Step(100);
  EXPECT_THAT(g.renderer->Numbers(), ElementsAre(0, 2, 3, 4));
}

TEST_F(MovieTest, BothRowOrdersShowUpright) {
  for (platform::MovieRowOrder order : {platform::MovieRowOrder::kBottomUp, platform::MovieRowOrder::kTopDown}) {
    // Set before Build, because the row order shows in the media type agreed when the pins
    // connect.
    platform::SetMovieRowOrder(order);
    Graph g;
    ASSERT_EQ(g.Build(Silent()), S_OK);
    EXPECT_EQ(g.renderer->Info().bmiHeader.biHeight, order == platform::MovieRowOrder::kTopDown ? -120 : 120);
    ASSERT_EQ(g.control->Run(), S_OK);
    ASSERT_TRUE(platform::SettleManualClock(1));
    Step(100);
    // The renderer uses the sign of biHeight to find the top row before it reads the number, so
    // correct numbers mean that the rows really lie as the header says.
    EXPECT_THAT(g.renderer->Numbers(), ElementsAre(0, 1));
  }
}

TEST_F(MovieTest, AllInterfacesExistWithoutSoundAndVolumeIsKept) {
  Graph g;
  ASSERT_EQ(g.Build(Silent()), S_OK);
  EXPECT_EQ(g.audio->put_Volume(-2500), S_OK);
  EXPECT_EQ(g.audio->put_Balance(300), S_OK);
  LONG v = 0, b = 0;
  EXPECT_EQ(g.audio->get_Volume(&v), S_OK);
  EXPECT_EQ(g.audio->get_Balance(&b), S_OK);
  EXPECT_EQ(v, -2500);
  EXPECT_EQ(b, 300);
  // Volume runs from -10000 to 0 and balance from -10000 to 10000, so both values are one step
  // outside their range.
  EXPECT_EQ(g.audio->put_Volume(1), E_INVALIDARG);
  EXPECT_EQ(g.audio->put_Balance(-10001), E_INVALIDARG);
}

TEST_F(MovieTest, MissingOrDamagedMoviesFailWithADebugLine) {
  MovieFolder& folder = MovieFolder::Get();
  Tone();  // the source of the truncated copy
  std::ifstream in(folder.Host("tone.avi"), std::ios::binary);
  std::vector<char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<char> noise(4096);
  // A fixed formula instead of random bytes, so each run tests the same file.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919u) >> 3);
  // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
  // before a graph opens the file.
  std::ofstream(folder.Host("noise.avi"), std::ios::binary).write(noise.data(), static_cast<std::streamsize>(noise.size()));
  std::ofstream(folder.Host("empty.avi"), std::ios::binary).flush();
  std::ofstream(folder.Host("header.avi"), std::ios::binary).write(whole.data(), 200);

  struct Case {
    const char* file;
    HRESULT expected;
  };
  for (const Case& c : {Case{"missing.avi", VFW_E_NOT_FOUND}, Case{"noise.avi", VFW_E_INVALID_FILE_FORMAT},
                        Case{"empty.avi", VFW_E_INVALID_FILE_FORMAT}, Case{"header.avi", VFW_E_INVALID_FILE_FORMAT}}) {
    SCOPED_TRACE(c.file);
    // Drops the lines of the previous case, so the message found below must come from this one.
    platform::ClearDebugOutputLines();
    Graph g;
    EXPECT_EQ(g.Build(folder.Win(c.file)), c.expected);
    EXPECT_TRUE(DebugLineContains("movie: cannot open"));
    // Build stops at AddSourceFilter, which must leave the source pointer null.
    EXPECT_EQ(g.source, nullptr);
  }
  {
    // RenderFile reports the same way.
    platform::ClearDebugOutputLines();
    Graph g;
    ASSERT_EQ(g.Build(Silent()), S_OK);
    std::u16string missing = Wide(folder.Win("missing.avi"));
    EXPECT_EQ(g.graph->RenderFile(missing.c_str(), nullptr), VFW_E_NOT_FOUND);
    EXPECT_TRUE(DebugLineContains("movie: cannot open"));
  }
}

TEST_F(MovieTest, ATruncatedMoviePlaysWhatItHasAndEnds) {
  MovieFolder& folder = MovieFolder::Get();
  Tone();
  std::ifstream in(folder.Host("tone.avi"), std::ios::binary);
  std::vector<char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Keeps the first half of the bytes: the headers survive, but part of the frames they announce
  // is gone.
  std::ofstream(folder.Host("half.avi"), std::ios::binary).write(whole.data(), static_cast<std::streamsize>(whole.size() / 2));
  Graph g;
  ASSERT_EQ(g.Build(folder.Win("half.avi")), S_OK);
  ASSERT_EQ(g.control->Run(), S_OK);
  ASSERT_TRUE(platform::SettleManualClock(1));
  // One step is one frame at 25 a second, so no frame is dropped for lateness. The 60 steps make
  // 2400 ms, past the full 2.0 s.
  for (int i = 0; i < 60; ++i) Step(40);
  std::vector<int> numbers = g.renderer->Numbers();
  ASSERT_GE(numbers.size(), 5u);
  EXPECT_LT(numbers.size(), 50u);
  // The numbers must run from 0 without gaps, so the cut shortens the movie at its end only.
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int>(i));
  EXPECT_TRUE(g.Completed());
}

TEST_F(MovieTest, ARendererThatRefusesRgb24CannotBeConnected) {
  Graph g;
  // This renderer accepts RGB32 alone and the movie is offered as RGB24, so CheckMediaType refuses
  // it and SetMediaType is not reached.
  EXPECT_EQ(g.Build(Silent(), MEDIASUBTYPE_RGB32), VFW_E_CANNOT_RENDER);
  EXPECT_TRUE(DebugLineContains("movie: cannot render"));
  EXPECT_EQ(g.renderer->Sets(), 0);
  IPin* in = nullptr;
  ASSERT_EQ(g.renderer->FindPin(u"In", &in), S_OK);
  IPin* peer = nullptr;
  EXPECT_EQ(in->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
  in->Release();
}

TEST_F(MovieTest, ForcedFailuresAndTheHiddenOutputPin) {
  // Each forced failure gets its own block, so the half-built graph is destroyed before the next
  // one is armed.
  platform::FailDirectShowCall(platform::DirectShowCall::kAddSourceFilter, 1);
  {
    Graph g;
    EXPECT_TRUE(FAILED(g.Build(Silent())));
  }
  platform::FailDirectShowCall(platform::DirectShowCall::kRender, 1);
  {
    Graph g;
    EXPECT_TRUE(FAILED(g.Build(Silent())));
  }
  // Without "Output" the player renders the file by name instead; that plays as well.
  platform::FailDirectShowCall(platform::DirectShowCall::kSourceOutputPin, -1);
  {
    Graph g;
    ASSERT_EQ(g.Build(Silent()), S_OK);
    ASSERT_EQ(g.control->Run(), S_OK);
    ASSERT_TRUE(platform::SettleManualClock(1));
    EXPECT_THAT(g.renderer->Numbers(), ElementsAre(0));
  }
  // The output pin is still hidden by the -1 above, so Build takes the RenderFile path again and
  // meets this failure there.
  platform::FailDirectShowCall(platform::DirectShowCall::kRenderFile, 1);
  {
    Graph g;
    EXPECT_TRUE(FAILED(g.Build(Silent())));
  }
}

TEST_F(MovieTest, GraphNeedsComAndReleasesItsFilters) {
  // The counter runs for the whole program, so only the difference from this value means anything.
  int destroyed = RecordingRenderer::Destroyed();
  {
    Graph g;
    ASSERT_EQ(g.Build(Tone()), S_OK);
    ASSERT_EQ(g.control->Run(), S_OK);
    ASSERT_TRUE(platform::SettleManualClock(1));
    Step(100);
  }
  // The renderer goes once the filter graph has let go of it and ~Graph has dropped its own
  // reference.
  EXPECT_EQ(RecordingRenderer::Destroyed(), destroyed + 1);
  EXPECT_TRUE(platform::ListSoundBuffers().empty());

  // Undoes the fixture's CoInitialize so that the create call runs without COM.
  CoUninitialize();
  IGraphBuilder* graph = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(graph, nullptr);
  // Initialises COM again so that the CoUninitialize in TearDown has a matching call.
  ASSERT_GE(CoInitialize(nullptr), 0);
}

}  // namespace
}  // namespace movietest
