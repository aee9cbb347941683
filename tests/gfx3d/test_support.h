// Shared fixture: a window on the headless backend that every thread sees as its
// application's window, with the Direct3D stand-ins at their project figures.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx3d/app_link.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/restore_3d_resource.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/ddraw/ddraw.h"
#include "platform/kernel/kernel.h"
#include "platform/window/backend.h"
#include "platform/window/window.h"

namespace gfx3dtest {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Initialises the Direct3D object of the window and returns its device.
  g3::CD3DDevice* MakeDevice();
  // Debug lines printed since the last call (or SetUp).
  std::vector<std::string> Lines();

  HWND window_ = nullptr;
};

// A restorable resource that records its calls.
class RecordingResource : public g3::IRestore3DResource {
 public:
  explicit RecordingResource(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  void OnLostDevice() override { log_->push_back(name_ + ":lost"); }
  void OnResetDevice() override { log_->push_back(name_ + ":reset"); }
  void OnDestroyDevice() override { log_->push_back(name_ + ":destroy"); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

}  // namespace gfx3dtest
