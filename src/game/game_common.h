// Short names for the SDK namespaces the game layer uses, and the shared do-nothing slot.
#pragma once

namespace LumoGameSDK4th {
namespace Base {
namespace AppFrame {}
namespace Auxiliary {}
namespace Input {}
namespace Sound {}
namespace Timer {}
namespace Thread {}
namespace Graphics::Graphics3D {}
}  // namespace Base
namespace GameBase {}
namespace GameLibrary {}
}  // namespace LumoGameSDK4th

namespace GameSdk {
namespace AppFrame = LumoGameSDK4th::Base::AppFrame;
namespace Aux = LumoGameSDK4th::Base::Auxiliary;
namespace Input = LumoGameSDK4th::Base::Input;
namespace Sound = LumoGameSDK4th::Base::Sound;
namespace Timer = LumoGameSDK4th::Base::Timer;
namespace Thread = LumoGameSDK4th::Base::Thread;
namespace G3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
namespace Objects = LumoGameSDK4th::GameBase;
namespace Talk = LumoGameSDK4th::GameLibrary;
}  // namespace GameSdk

// The one empty function behind every game-layer slot that does nothing.
void EmptyMethod();
