// The remote file system client end to end: a small server on 127.0.0.1, run on its own
// thread, answers one synchronisation over the POSIX socket and file back ends.

#include "core/io/compression.h"
#include "core/io/remote_filesystem_client.h"
#include "drivers/unix/net_socket_unix.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/core/io/remote_filesystem_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// One connection's worth of a file server: it reads the whole request, keeps it, and answers
// with the given bytes (or closes without answering when there are none).
class RemoteFsTestServer {
public:
	// Holds the port the kernel chose, in host byte order, once the constructor is done.
	uint16_t port = 0;
	// Written by the server thread, like list_text; a test may read either only after wait() has
	// joined that thread.
	std::vector<uint8_t> request;
	std::string list_text; // The decompressed list of cached files the client sent.

	RemoteFsTestServer() {
		listen_fd = socket(AF_INET, SOCK_STREAM, 0);
		// The zeroed address leaves the port at 0, which asks the kernel for a free one;
		// getsockname below reads it back.
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		EXPECT_EQ(bind(listen_fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
		// Listening starts in the constructor, so a client can connect before the server thread
		// reaches accept; the connection waits in the queue.
		EXPECT_EQ(listen(listen_fd, 1), 0);
		socklen_t len = sizeof(addr);
		getsockname(listen_fd, reinterpret_cast<sockaddr *>(&addr), &len);
		port = ntohs(addr.sin_port);
	}
	~RemoteFsTestServer() {
		// wait() may have joined the thread already, or serve may not have been called. A thread
		// that is still joinable must be joined, as destroying it would end the program, and it
		// needs the listening socket until then.
		if (thread.joinable()) {
			thread.join();
		}
		close(listen_fd);
	}

	void serve(const std::vector<uint8_t> &p_reply) {
		// The reply is copied into the lambda because callers may pass temporaries that are gone
		// before the thread uses them.
		thread = std::thread([this, p_reply]() { _serve(p_reply); });
	}
	void wait() { thread.join(); }

private:
	int listen_fd = -1;
	std::thread thread;

	// Appends p_size bytes to r_into. recv may hand over fewer than asked for, hence the loop; a
	// closed connection or an error gives false, with r_into already grown to the full size.
	static bool recv_all(int p_fd, std::vector<uint8_t> &r_into, size_t p_size) {
		const size_t start = r_into.size();
		r_into.resize(start + p_size);
		size_t got = 0;
		while (got < p_size) {
			const ssize_t n = recv(p_fd, r_into.data() + start + got, p_size - got, 0);
			if (n <= 0) {
				return false;
			}
			got += size_t(n);
		}
		return true;
	}
	// Builds the number from single bytes, so it does not depend on the host's byte order: 2, 1,
	// 0, 0 gives 2 + 256 = 258.
	static uint32_t le32(const std::vector<uint8_t> &p_bytes, size_t p_at) {
		return uint32_t(p_bytes[p_at]) | uint32_t(p_bytes[p_at + 1]) << 8 | uint32_t(p_bytes[p_at + 2]) << 16 | uint32_t(p_bytes[p_at + 3]) << 24;
	}
	bool _read_request(int p_fd) {
		// The fixed header is 4 bytes of magic, 4 of version, 32 of password and 4 of tag count,
		// 44 together, so the count lies at offset 40.
		if (!recv_all(p_fd, request, 4 + 4 + 32 + 4)) {
			return false;
		}
		const uint32_t tags = le32(request, 40);
		for (uint32_t i = 0; i < tags; i++) {
			// A tag is a length followed by that many bytes. The length is taken from the last
			// four bytes before the second call grows the request.
			if (!recv_all(p_fd, request, 4) || !recv_all(p_fd, request, le32(request, request.size() - 4))) {
				return false;
			}
		}
		if (!recv_all(p_fd, request, 4)) {
			return false;
		}
		// This is the size after decompression; zero means that neither a compressed size nor data
		// follows.
		const uint32_t list_size = le32(request, request.size() - 4);
		if (list_size == 0) {
			return true;
		}
		if (!recv_all(p_fd, request, 4)) {
			return false;
		}
		const uint32_t compressed_size = le32(request, request.size() - 4);
		if (!recv_all(p_fd, request, compressed_size)) {
			return false;
		}
		list_text.assign(list_size, '\0');
		// The compressed data is the tail of the request. The output must come to exactly
		// list_size bytes, or the request counts as failed and gets no reply.
		return Compression::decompress(reinterpret_cast<uint8_t *>(list_text.data()), list_size, request.data() + request.size() - compressed_size, compressed_size, Compression::MODE_ZSTD) == int64_t(list_size);
	}
	void _serve(const std::vector<uint8_t> &p_reply) {
		const int fd = accept(listen_fd, nullptr, nullptr);
		if (fd < 0) {
			return;
		}
		if (_read_request(fd) && !p_reply.empty()) {
			// MSG_NOSIGNAL turns a write to a closed connection into an error return; a SIGPIPE
			// would end the whole test program.
			send(fd, p_reply.data(), p_reply.size(), MSG_NOSIGNAL);
		}
		close(fd);
	}
};

} // namespace

TEST(RemoteFilesystemClientThreads, SynchronisesWithAServer) {
	TestOS os;
	register_unix_file_access();
	NetSocketUnix::make_default();
	TempDir dir;
	std::filesystem::create_directories(dir / "project");
	RemoteFilesystemClient client;

	{
		RemoteFsTestServer server;
		RemoteFsReply reply;
		// Two entries of path and number come first, then the contents in the same order.
		reply.u32(2).str("main.scn").u64(100).str("art/icon.png").u64(200).content("scene").content("png!");
		server.serve(reply.bytes);
		// Goes in as the project folder and is rewritten by the client on success, so each block
		// starts with a fresh one.
		String path = dir.str("project");
		ErrorCapture ec;
		ASSERT_EQ(client.synchronize_with_server("127.0.0.1", server.port, "secret", path), OK);
		server.wait();
		EXPECT_TRUE(ec.empty());
		EXPECT_EQ(path, dir.str("project/remote_filesystem_files"));
		EXPECT_FALSE(client.has_cache_folder());
		EXPECT_EQ(read_file(dir / "project/remote_filesystem_files/main.scn"), "scene");
		EXPECT_EQ(read_file(dir / "project/remote_filesystem_files/art/icon.png"), "png!");

		// The request: magic, version 1, the password padded to 32 bytes, the tags, no list.
		const std::vector<uint8_t> &req = server.request;
		ASSERT_GE(req.size(), 44u);
		EXPECT_EQ(std::string(req.begin(), req.begin() + 4), "NRFS");
		EXPECT_EQ(std::vector<uint8_t>(req.begin() + 4, req.begin() + 8), (std::vector<uint8_t>{ 1, 0, 0, 0 }));
		EXPECT_EQ(std::string(req.begin() + 8, req.begin() + 40), std::string("secret") + std::string(26, '\0'));
		// The request ends with the list size, which is zero because nothing has been cached yet.
		EXPECT_EQ(std::vector<uint8_t>(req.end() - 4, req.end()), (std::vector<uint8_t>{ 0, 0, 0, 0 }));
	}
	{
		// The next synchronisation sends the cached list; a server that lists nothing keeps it.
		RemoteFsTestServer server;
		server.serve(RemoteFsReply().u32(0).bytes);
		String path = dir.str("project");
		ASSERT_EQ(client.synchronize_with_server("127.0.0.1", server.port, "secret", path), OK);
		server.wait();
		// The paths and numbers of the first reply come back, one line for each file.
		EXPECT_EQ(server.list_text, "main.scn::100\nart/icon.png::200\n");
		const std::string cache = read_file(dir / "project/remote_filesystem.cache");
		EXPECT_EQ(cache.substr(0, 16), "1\nmain.scn::100:");
	}
	{
		// A server that hangs up instead of answering: the cache file is left as it was.
		const std::string cache_before = read_file(dir / "project/remote_filesystem.cache");
		RemoteFsTestServer server;
		server.serve({});
		String path = dir.str("project");
		ErrorCapture ec;
		EXPECT_EQ(client.synchronize_with_server("127.0.0.1", server.port, "", path), ERR_CONNECTION_ERROR);
		server.wait();
		ASSERT_GE(ec.count(), 1u);
		const std::string message = ec.last().message;
		// Which message appears depends on when the client notices the closed connection, so both
		// are accepted.
		EXPECT_TRUE(message == "Remote filesystem server disconnected while waiting for file list" || message == "Remote filesystem server disconnected after sending header.") << message;
		// A failed synchronisation must leave the caller's path alone.
		EXPECT_EQ(path, dir.str("project"));
		EXPECT_EQ(read_file(dir / "project/remote_filesystem.cache"), cache_before);
	}
}

TEST(RemoteFilesystemClientThreads, NoServerListening) {
	TestOS os;
	register_unix_file_access();
	NetSocketUnix::make_default();
	TempDir dir;
	uint16_t port = 0;
	{
		// Takes a free port and gives it up at the end of the block, so the client tries one where
		// nothing should be listening.
		RemoteFsTestServer gone;
		port = gone.port;
	}
	RemoteFilesystemClient client;
	String path = dir.str();
	ErrorCapture ec;
	const Error err = client.synchronize_with_server("127.0.0.1", port, "", path);
	ASSERT_GE(ec.count(), 1u);
	// The failure may surface in two ways, each with its own code: one puts its text in the error
	// field, the other in the message.
	if (err == ERR_CANT_CONNECT) {
		EXPECT_EQ(ec.last().error, "Connection to remote file server (127.0.0.1, port " + std::to_string(port) + ") failed.");
	} else {
		EXPECT_EQ(err, FAILED);
		EXPECT_EQ(ec.last().message, "Unable to open connection to remote file server (127.0.0.1, port " + std::to_string(port) + ") failed.");
	}
	EXPECT_EQ(path, dir.str());
}
