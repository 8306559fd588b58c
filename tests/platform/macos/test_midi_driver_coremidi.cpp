/*
 * Checks that the driver registers itself as the singleton, opens without inputs, and refuses a
 * second open, even after close.
 */
#include "platform/macos/midi_driver_coremidi.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

TEST(MIDIDriverCoreMidi, OpensOnceWithNoInputs) {
	MIDIDriverCoreMidi driver;
	EXPECT_EQ(MIDIDriver::get_singleton(), &driver);
	EXPECT_EQ(driver.open(), OK);
	EXPECT_TRUE(driver.get_connected_inputs().is_empty());
	ErrorCapture ec;
	EXPECT_EQ(driver.open(), FAILED);
	driver.close();
	EXPECT_EQ(driver.open(), FAILED);
	EXPECT_EQ(ec.count(), 2u);
}
