// Which device COM1 or COM2 is on a host: the client's choice, else the
// environment, else the platform's default; a name set empty is no port.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "serial/hardware/hosted/device_choice.h"

namespace {

TEST(HostedDeviceChoice, ClientThenEnvironmentThenDefault) {
    struct Case {
        const char* name;
        const char* client;      // nullptr: no choice made
        const char* environment; // nullptr: not set
        const char* device;
        const char* why_none;
    };
    const Case cases[] = {
        {"nothing named", nullptr, nullptr, "dflt", ""},
        {"the environment", nullptr, "ttyUSB0", "ttyUSB0", ""},
        {"the environment empty", nullptr, "", "", "no device (TOLLSPOT_COM2 is empty)"},
        {"the client over the environment", "COM7", "ttyUSB0", "COM7", ""},
        {"the client empty", "", "ttyUSB0", "", "no device (set empty by the program)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.environment != nullptr) {
            setenv("TOLLSPOT_COM2", c.environment, 1);
        } else {
            unsetenv("TOLLSPOT_COM2");
        }
        ASSERT_EQ(hosted::choose_device(2, c.client), 0);
        hosted::DeviceChoice got = hosted::chosen_device(2, "dflt");
        EXPECT_EQ(got.device, c.device);
        EXPECT_EQ(got.why_none, c.why_none);
    }
    hosted::choose_device(2, nullptr);
    unsetenv("TOLLSPOT_COM2");
}

TEST(HostedDeviceChoice, EachPortHasItsOwnAndOnlyTwoExist) {
    unsetenv("TOLLSPOT_COM1");
    setenv("TOLLSPOT_COM2", "two", 1);
    EXPECT_EQ(hosted::chosen_device(1, "one").device, "one");
    EXPECT_EQ(hosted::chosen_device(2, "dflt").device, "two");
    EXPECT_EQ(hosted::choose_device(3, "x"), 1);
    EXPECT_EQ(hosted::choose_device(0, "x"), 1);
    unsetenv("TOLLSPOT_COM2");
}

} // namespace
