/*
 * Checks the Unix OS object: singleton lifetime, printed output, file and directory access
 * registration, text conversion to code pages, clocks and the executable path. Tests build their
 * OS_Unix as a local, and the fixture requires that no singleton exists before or after, so two
 * objects must not overlap. Conversion tests compare exact bytes and use an ErrorCapture, which
 * must stay empty on success and gain one report per failed call. Tests that call initialize_core
 * call finalize_core before the object goes.
 */
#include "drivers/unix/os_unix.h"

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/object/script_language.h"
#include "core/string/ustring.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// An OS whose converter comes from the given library, or from nowhere.
class OSUnixWithConverter : public OS_Unix {
public:
	// The base constructor has run by now and loads a converter of its own, so a failed load here
	// must also clear that earlier result for is_iconv_loaded() to turn false.
	OSUnixWithConverter(const char *p_library, const char *p_base_name) {
		_load_iconv_from(p_library, p_base_name);
	}
};

// Matched word for word against the report, condition text included, so renaming the checked
// variable in the OS code breaks the comparison.
constexpr const char *UNAVAILABLE_ERROR = "Condition \"!_iconv_ok\" is true. Returning: PackedByteArray()";
constexpr const char *UNAVAILABLE_MESSAGE = "Conversion failed: Unable to load libiconv";

} // namespace

// Each test owns the OS object; it is the singleton while the test runs and gone after it.
class OSUnixTest : public testing::Test {
protected:
	void SetUp() override { ASSERT_EQ(OS::get_singleton(), nullptr); }
	// Runs after the test body's locals are destroyed, so a singleton still set here means the
	// destructor did not clear it.
	void TearDown() override { EXPECT_EQ(OS::get_singleton(), nullptr); }
};

TEST_F(OSUnixTest, SingletonLivesWithTheObject) {
	{
		OS_Unix os;
		EXPECT_EQ(OS::get_singleton(), &os);
		EXPECT_TRUE(os.is_iconv_loaded());
	}
	EXPECT_EQ(OS::get_singleton(), nullptr);
}

TEST_F(OSUnixTest, PrintsReachTheStandardStreams) {
	OS_Unix os;
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	os.print("out %d\n", 1);
	os.printerr("err %s\n", "two");
	// The expected text holds the rationale but not "the code": when a rationale is given, it
	// takes the code's place.
	os.print_error("func", "file.cpp", 7, "the code", "the rationale", false, ERR_HANDLER_WARNING, {});
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "out 1\n");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "err two\nWARNING: the rationale\n     at: func (file.cpp:7)\n");
}

TEST_F(OSUnixTest, InitializeCoreRegistersPosixFileAndDirectoryAccess) {
	OS_Unix os;
	os.initialize_core();
	for (FileAccess::AccessType type : { FileAccess::ACCESS_RESOURCES, FileAccess::ACCESS_USERDATA, FileAccess::ACCESS_FILESYSTEM }) {
		Ref<FileAccess> fa = FileAccess::create(type);
		ASSERT_TRUE(fa.is_valid()) << type;
		// create() returns the base type, so the cast is what proves which class was registered
		// for this access type.
		EXPECT_NE(dynamic_cast<FileAccessUnix *>(fa.ptr()), nullptr) << type;
	}
	for (DirAccess::AccessType type : { DirAccess::ACCESS_RESOURCES, DirAccess::ACCESS_USERDATA, DirAccess::ACCESS_FILESYSTEM }) {
		Ref<DirAccess> da = DirAccess::create(type);
		ASSERT_TRUE(da.is_valid()) << type;
		EXPECT_NE(dynamic_cast<DirAccessUnix *>(da.ptr()), nullptr) << type;
	}
	os.finalize_core();
}

TEST_F(OSUnixTest, ConvertsToCodePages) {
	struct Case {
		const char *encoding;
		const char32_t *text;
		std::vector<uint8_t> bytes;
	};
	// Expected bytes are exact, byte order included. In UTF-16LE U+1F600 needs a surrogate pair:
	// 0x1F600 - 0x10000 = 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00, stored as
	// 3d d8 00 de.
	const Case cases[] = {
		{ "UTF-8", U"A\u00e9\u20ac\U0001f600", { 0x41, 0xc3, 0xa9, 0xe2, 0x82, 0xac, 0xf0, 0x9f, 0x98, 0x80 } },
		{ "ISO-8859-1", U"\u00e9", { 0xe9 } }, // No terminator.
		{ "LATIN1", U"A\u00f1b\u00ff", { 0x41, 0xf1, 0x62, 0xff } },
		{ "UTF-16LE", U"A\u20ac\U0001f600", { 0x41, 0x00, 0xac, 0x20, 0x3d, 0xd8, 0x00, 0xde } },
		// One byte in, four out: the output must grow before anything was consumed.
		{ "UTF-32LE", U"a", { 0x61, 0x00, 0x00, 0x00 } },
		// A stateful page ends back in its initial shift state (ESC ( B).
		{ "ISO-2022-JP", U"a\u65e5\u672c", { 0x61, 0x1b, 0x24, 0x42, 0x46, 0x7c, 0x4b, 0x5c, 0x1b, 0x28, 0x42 } },
		{ "ISO-8859-1", U"", {} },
	};
	OS_Unix os;
	ErrorCapture ec;
	for (const Case &c : cases) {
		EXPECT_EQ(to_std_vector(os.string_to_multibyte(c.encoding, String(c.text))), c.bytes) << c.encoding;
	}
	EXPECT_TRUE(ec.empty());
}

TEST_F(OSUnixTest, LongTextGrowsTheOutputAsNeeded) {
	// Each ASCII byte becomes four: the output starts at a quarter of what is needed.
	std::u32string text(5000, U'x');
	// A character outside the 16-bit range at the very end shows that nothing is lost after the
	// growth. The total is 5001 characters, so 20004 bytes.
	text += U"\U0001f600";
	std::vector<uint8_t> expected;
	for (char32_t c : text) {
		for (int shift = 0; shift < 32; shift += 8) {
			// Lowest byte first: 'x' gives 78 00 00 00 and U+1F600 gives 00 f6 01 00.
			expected.push_back(uint8_t(uint32_t(c) >> shift));
		}
	}
	OS_Unix os;
	ErrorCapture ec;
	EXPECT_EQ(to_std_vector(os.string_to_multibyte("UTF-32LE", String(text.c_str()))), expected);
	EXPECT_TRUE(ec.empty());
}

TEST_F(OSUnixTest, EmptyCodePageNameMeansTheLocales) {
	OS_Unix os;
	ErrorCapture ec;
	const String text("plain ascii");
	EXPECT_EQ(to_std_vector(os.string_to_multibyte("", text)), to_std_vector(os.string_to_multibyte(nl_langinfo(CODESET), text)));
	// Holds for locales whose code page keeps ASCII as it is, which is why the text is plain
	// ASCII.
	EXPECT_EQ(to_std_vector(os.string_to_multibyte("", text)), to_std_vector(text.to_ascii_buffer()));
	EXPECT_TRUE(ec.empty());
}

TEST_F(OSUnixTest, UnknownCodePageIsReported) {
	OS_Unix os;
	ErrorCapture ec;
	EXPECT_EQ(os.string_to_multibyte("NO-SUCH-CODE-PAGE", "text").size(), 0);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"ctx == (nm_iconv_t)(-1)\" is true. Returning: PackedByteArray()");
	EXPECT_EQ(ec.last().message, "Conversion failed: Unknown encoding");
	EXPECT_EQ(ec.last().file, "./drivers/unix/os_unix.cpp");
}

TEST_F(OSUnixTest, CharacterMissingFromTheCodePageIsReportedWithTheSystemError) {
	OS_Unix os;
	ErrorCapture ec;
	// The first five characters exist in ISO-8859-1 and only the euro sign does not, yet the
	// result is empty: a partial conversion is not returned.
	EXPECT_EQ(os.string_to_multibyte("ISO-8859-1", String(U"caf\u00e9 \u20ac")).size(), 0);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Method/function failed. Returning: PackedByteArray()");
	// The number and text of EILSEQ differ between systems, so the message is built at run time.
	EXPECT_EQ(ec.last().message, "Conversion failed: " + std::to_string(EILSEQ) + " - " + std::strerror(EILSEQ));
	// The converter was closed and the next conversion starts afresh.
	ec.clear();
	EXPECT_EQ(to_std_vector(os.string_to_multibyte("ISO-8859-1", String(U"caf\u00e9"))), (std::vector<uint8_t>{ 'c', 'a', 'f', 0xe9 }));
	EXPECT_TRUE(ec.empty());
}

TEST_F(OSUnixTest, MissingConverterIsReportedOnEachConversion) {
	// No such library, and a library without the converter's functions.
	const std::pair<const char *, const char *> sources[] = {
		{ "libnemra-no-such-converter.so", "iconv" },
		{ nullptr, "nemra_no_such_converter" }, // The program itself.
	};
	for (const auto &source : sources) {
		// Built inside the loop so that each object, and its singleton, is gone before the next
		// one starts.
		OSUnixWithConverter os(source.first, source.second);
		EXPECT_FALSE(os.is_iconv_loaded());
		ErrorCapture ec;
		EXPECT_EQ(os.string_to_multibyte("UTF-8", "text").size(), 0);
		// The String method goes through the OS singleton, so it fails the same way and adds the
		// second report.
		EXPECT_EQ(String("text").to_multibyte_char_buffer("UTF-8").size(), 0);
		ASSERT_EQ(ec.count(), 2u);
		for (const ErrorCapture::Report &report : ec.reports()) {
			EXPECT_EQ(report.error, UNAVAILABLE_ERROR);
			EXPECT_EQ(report.message, UNAVAILABLE_MESSAGE);
		}
	}
}

TEST_F(OSUnixTest, StringToMultibyteCharBufferConvertsThroughTheOS) {
	OS_Unix os;
	ErrorCapture ec;
	EXPECT_EQ(to_std_vector(String(U"\u00e9t\u00e9").to_multibyte_char_buffer("LATIN1")), (std::vector<uint8_t>{ 0xe9, 't', 0xe9 }));
	EXPECT_EQ(to_std_vector(String(U"\u00e9").to_multibyte_char_buffer("UTF-16LE")), (std::vector<uint8_t>{ 0xe9, 0x00 }));
	EXPECT_EQ(to_std_vector(String("abc").to_multibyte_char_buffer()), (std::vector<uint8_t>{ 'a', 'b', 'c' }));
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(String(U"\u20ac").to_multibyte_char_buffer("LATIN1").size(), 0);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Conversion failed: " + std::to_string(EILSEQ) + " - " + std::strerror(EILSEQ));
}

TEST_F(OSUnixTest, ClocksReadTheSystemTime) {
	OS_Unix os;
	// time() drops the fraction, so this value cannot exceed a reading taken later unless the
	// clock is set back; the 5 seconds below leave room for a slow machine.
	const double before = double(std::time(nullptr));
	const double unix_time = os.get_unix_time();
	EXPECT_GE(unix_time, before);
	EXPECT_LT(unix_time, before + 5);
	const uint64_t first = os.get_ticks_usec();
	EXPECT_LT(first, 60000000u); // Counted from the object's start.
	uint64_t later = first;
	// Two readings can fall within the same microsecond, so the loop waits for the value to change
	// before the direction is checked.
	while (later == first) {
		later = os.get_ticks_usec();
	}
	EXPECT_GT(later, first);
}

TEST_F(OSUnixTest, CoreStartUpRestartsTheTickClock) {
	OS_Unix os;
	os.delay_usec(100000);
	// The delay puts the clock at 0.1 s or more, so a reading below that after initialize_core()
	// can only come from a restart.
	EXPECT_GE(os.get_ticks_usec(), 100000u);
	os.initialize_core();
	// Counted again from core start-up.
	EXPECT_LT(os.get_ticks_usec(), 100000u);
	os.finalize_core();
}

TEST_F(OSUnixTest, ExecutablePathFromTheSystemLinkAndFixedAnswers) {
	OS_Unix os;
	char exe[4096] = {};
	// readlink() writes no terminator. Leaving out the last byte of the zeroed buffer keeps the
	// path terminated even at full length.
	ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
	// Whatever start-up recorded from the command line, the system's answer wins.
	os.set_cmdline("not/the/program", List<String>(), List<String>());
	EXPECT_EQ(os.get_executable_path(), String::utf8(exe));
	EXPECT_TRUE(os.get_video_adapter_driver_info().is_empty());
	EXPECT_EQ(os.unix_initialize_audio(0), OK);
}
