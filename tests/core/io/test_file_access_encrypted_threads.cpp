#include "core/io/file_access_encrypted.h"

#include "tests/core/io/io_test_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// Writers that ask for a random IV share one generator, made by whichever comes first: writers
// opened at the same moment on several threads must each get a seeded generator and an IV of
// their own.
TEST(FileAccessEncryptedThreads, WritersShareTheRandomGeneratorSafely) {
	register_unix_file_access();
	TempDir dir;
	FileAccessEncrypted::deinitialize();
	Vector<uint8_t> key;
	key.resize(32);
	for (int i = 0; i < 32; i++) {
		key.write[i] = uint8_t(i);
	}
	constexpr int THREADS = 4;
	std::vector<std::thread> threads;
	std::vector<Error> results(THREADS, FAILED);
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&, t] {
			const String path = dir.str("t" + std::to_string(t));
			Ref<FileAccess> base = FileAccess::open(path, FileAccess::WRITE);
			Ref<FileAccessEncrypted> fae;
			fae.instantiate();
			results[t] = fae->open_and_parse(base, key, FileAccessEncrypted::MODE_WRITE);
			fae->store_string("same text");
		});
	}
	for (std::thread &t : threads) {
		t.join();
	}
	std::vector<std::string> ivs;
	for (int t = 0; t < THREADS; t++) {
		EXPECT_EQ(OK, results[t]);
		const std::string bytes = read_file(dir / ("t" + std::to_string(t)));
		ASSERT_EQ(60u, bytes.size());
		for (const std::string &iv : ivs) {
			EXPECT_NE(iv, bytes.substr(28, 16));
		}
		ivs.push_back(bytes.substr(28, 16));
	}
	FileAccessEncrypted::deinitialize();
}
