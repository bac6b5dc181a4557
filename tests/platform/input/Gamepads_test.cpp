#include "platform/input/Gamepads.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input/Input.h"

namespace tc {
namespace {

/// A virtual controller attached through SDL, so device-added and removed events are real ones.
class VirtualPad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                            SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(deviceIndex, 0) << SDL_GetError();
  }
  void TearDown() override {
    if (deviceIndex >= 0) SDL_JoystickDetachVirtual(deviceIndex);
    pump();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  /// Feeds every pending SDL event to `input`, as the frame loop does.
  void pump() {
    SDL_GameControllerUpdate();
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) input.handleSdlEvent(&e);
  }

  Input input;
  int deviceIndex = -1;
};

TEST_F(VirtualPad, OpensOnDeviceAddedReadsItAndClosesOnRemoval) {
  pump();
  ASSERT_EQ(input.pads().count(), 1);
  SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(deviceIndex));
  ASSERT_NE(joystick, nullptr);  // opened by Gamepads

  input.beginFrame();
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  pump();
  EXPECT_TRUE(input.pads().pressed(PadButton::A));
  EXPECT_FLOAT_EQ(input.throttle(), 1.0f);
  EXPECT_FLOAT_EQ(input.steer(), -1.0f);

  // A second device-added for the same controller (SDL reports present ones at start-up) is ignored.
  SDL_Event again{};
  again.type = SDL_CONTROLLERDEVICEADDED;
  again.cdevice.which = deviceIndex;
  input.handleSdlEvent(&again);
  EXPECT_EQ(input.pads().count(), 1);

  ASSERT_EQ(SDL_JoystickDetachVirtual(deviceIndex), 0);
  deviceIndex = -1;
  pump();
  EXPECT_EQ(input.pads().count(), 0);
  EXPECT_FLOAT_EQ(input.throttle(), 0.0f);
}

}  // namespace
}  // namespace tc
