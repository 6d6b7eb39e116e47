// The link on the simulated serial service with the emulated dive computer
// at the far end of port "SIM1", and a record of every notification.
#pragma once

#include <string>
#include <vector>

#include "link_fixture.h"
#include "tests/support/notification_log.h"

namespace tidewren::testing {

class EmulatedLinkFixture : public LinkFixture {
 protected:
  void SetUp() override {
    AddDevicePort(kPort, FoundSettings(), FoundTimeouts());
    notices.Install();
  }

  // The settings the port had before the link opened it.
  static serial::LineSettings FoundSettings() {
    auto s = serial::SimulatedBackend::DefaultSettings();
    s.BaudRate = 19200;
    s.fParity = true;
    return s;
  }
  static serial::Timeouts FoundTimeouts() { return {50, 10, 100, 5, 5}; }

  bool OpenPort(int delay = 6) { return sAPI_OpenCommPort(kPort, delay) == delay; }

  NotificationLog notices{sim};
};

}  // namespace tidewren::testing
