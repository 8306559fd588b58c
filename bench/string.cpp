// String against std::u32string: construction from UTF-8, concatenation, comparison and
// hashing, side by side. The std side decodes UTF-8 with a minimal loop (no validation
// reports), which is the cheapest a standard-library user would write.

#include "core/string/ustring.h"
#include "core/templates/vector.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::string make_utf8_text(size_t p_chars) {
	static const char *pieces[] = { "a", "b", "c", " ", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "z" };
	std::string out;
	for (size_t i = 0; i < p_chars; i++) {
		out += pieces[(i * 7 + i / 3) % 8];
	}
	return out;
}

std::u32string decode_utf8_std(const std::string &p_text) {
	std::u32string out;
	out.reserve(p_text.size());
	const unsigned char *s = reinterpret_cast<const unsigned char *>(p_text.data());
	const size_t n = p_text.size();
	for (size_t i = 0; i < n;) {
		const unsigned char c = s[i];
		if (c < 0x80) {
			out.push_back(c);
			i += 1;
		} else if (c < 0xe0 && i + 1 < n) {
			out.push_back(char32_t(((c & 0x1f) << 6) | (s[i + 1] & 0x3f)));
			i += 2;
		} else if (c < 0xf0 && i + 2 < n) {
			out.push_back(char32_t(((c & 0x0f) << 12) | ((s[i + 1] & 0x3f) << 6) | (s[i + 2] & 0x3f)));
			i += 3;
		} else if (i + 3 < n) {
			out.push_back(char32_t(((c & 0x07) << 18) | ((s[i + 1] & 0x3f) << 12) | ((s[i + 2] & 0x3f) << 6) | (s[i + 3] & 0x3f)));
			i += 4;
		} else {
			out.push_back(0xfffd);
			i += 1;
		}
	}
	return out;
}

uint32_t djb2_std(const std::u32string &p_text) {
	uint32_t h = 5381;
	for (const char32_t c : p_text) {
		h = h * 33 + uint32_t(c);
	}
	return h;
}

void BM_FromUtf8_String(benchmark::State &state) {
	const std::string text = make_utf8_text(size_t(state.range(0)));
	for (auto _ : state) {
		String s = String::utf8(text.data(), int(text.size()));
		benchmark::DoNotOptimize(s.ptr());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_FromUtf8_StdU32(benchmark::State &state) {
	const std::string text = make_utf8_text(size_t(state.range(0)));
	for (auto _ : state) {
		std::u32string s = decode_utf8_std(text);
		benchmark::DoNotOptimize(s.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ToUtf8_String(benchmark::State &state) {
	const std::string text = make_utf8_text(size_t(state.range(0)));
	const String s = String::utf8(text.data(), int(text.size()));
	for (auto _ : state) {
		CharString cs = s.utf8();
		benchmark::DoNotOptimize(cs.ptr());
	}
}

// Appending many short pieces one at a time. The piece count is read once on both sides, as
// in the Vector append benchmark: re-read in the loop it is reloaded after every store the
// compiler cannot tell apart from it, which times the benchmark's own bookkeeping.
void BM_Concat_String(benchmark::State &state) {
	const String piece("piece ");
	const int64_t count = state.range(0);
	for (auto _ : state) {
		String s;
		for (int64_t i = 0; i < count; i++) {
			s += piece;
		}
		benchmark::DoNotOptimize(s.ptr());
	}
}

void BM_Concat_StdU32(benchmark::State &state) {
	const std::u32string piece(U"piece ");
	const int64_t count = state.range(0);
	for (auto _ : state) {
		std::u32string s;
		for (int64_t i = 0; i < count; i++) {
			s += piece;
		}
		benchmark::DoNotOptimize(s.data());
	}
}

void BM_Equal_String(benchmark::State &state) {
	const std::string text = make_utf8_text(size_t(state.range(0)));
	const String a = String::utf8(text.data(), int(text.size()));
	String b = a;
	b.ptrw(); // Distinct buffers, equal contents.
	for (auto _ : state) {
		benchmark::DoNotOptimize(a == b);
	}
}

void BM_Equal_StdU32(benchmark::State &state) {
	const std::string text = make_utf8_text(size_t(state.range(0)));
	const std::u32string a = decode_utf8_std(text);
	const std::u32string b = a;
	for (auto _ : state) {
		benchmark::DoNotOptimize(a == b);
	}
}

void BM_Less_String(benchmark::State &state) {
	const std::string text = make_utf8_text(size_t(state.range(0)));
	const String a = String::utf8(text.data(), int(text.size()));
	const String b = a + "x";
	for (auto _ : state) {
		benchmark::DoNotOptimize(a < b);
	}
}

void BM_Less_StdU32(benchmark::State &state) {
	const std::string text = make_utf8_text(size_t(state.range(0)));
	const std::u32string a = decode_utf8_std(text);
	const std::u32string b = a + U"x";
	for (auto _ : state) {
		benchmark::DoNotOptimize(a < b);
	}
}

void BM_Hash_String(benchmark::State &state) {
	const std::string text = make_utf8_text(size_t(state.range(0)));
	const String s = String::utf8(text.data(), int(text.size()));
	for (auto _ : state) {
		benchmark::DoNotOptimize(s.hash());
	}
}

void BM_Hash_StdU32Djb2(benchmark::State &state) {
	const std::string text = make_utf8_text(size_t(state.range(0)));
	const std::u32string s = decode_utf8_std(text);
	for (auto _ : state) {
		benchmark::DoNotOptimize(djb2_std(s));
	}
}

void BM_Hash_StdU32StdHash(benchmark::State &state) {
	const std::string text = make_utf8_text(size_t(state.range(0)));
	const std::u32string s = decode_utf8_std(text);
	const std::hash<std::u32string> hasher;
	for (auto _ : state) {
		benchmark::DoNotOptimize(hasher(s));
	}
}

void BM_Copy_String(benchmark::State &state) {
	const String s = String("x").repeat(int(state.range(0)));
	for (auto _ : state) {
		String copy = s;
		benchmark::DoNotOptimize(copy.ptr());
	}
}

void BM_Copy_StdU32(benchmark::State &state) {
	const std::u32string s(size_t(state.range(0)), U'x');
	for (auto _ : state) {
		std::u32string copy = s;
		benchmark::DoNotOptimize(copy.data());
	}
}

} // namespace

BENCHMARK(BM_FromUtf8_String)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(BM_FromUtf8_StdU32)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(BM_ToUtf8_String)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(BM_Concat_String)->Arg(16)->Arg(1024);
BENCHMARK(BM_Concat_StdU32)->Arg(16)->Arg(1024);
BENCHMARK(BM_Equal_String)->Arg(16)->Arg(1024);
BENCHMARK(BM_Equal_StdU32)->Arg(16)->Arg(1024);
BENCHMARK(BM_Less_String)->Arg(16)->Arg(1024);
BENCHMARK(BM_Less_StdU32)->Arg(16)->Arg(1024);
BENCHMARK(BM_Hash_String)->Arg(16)->Arg(1024);
BENCHMARK(BM_Hash_StdU32Djb2)->Arg(16)->Arg(1024);
BENCHMARK(BM_Hash_StdU32StdHash)->Arg(16)->Arg(1024);
BENCHMARK(BM_Copy_String)->Arg(16)->Arg(1024);
BENCHMARK(BM_Copy_StdU32)->Arg(16)->Arg(1024);

// Search, replace and split against the same operations on std::u32string written plainly
// (the standard member functions where they exist, a find-and-append loop otherwise).
namespace {

// Comma-separated words of ASCII letters: "alpha, beta, gamma, ...".
std::u32string make_word_list(size_t p_chars) {
	static const char32_t *words[] = { U"alpha", U"beta", U"gamma", U"delta", U"epsilon", U"zeta", U"eta", U"theta" };
	std::u32string out;
	for (size_t i = 0; out.size() < p_chars; i++) {
		if (i > 0) {
			out += U", ";
		}
		out += words[(i * 5 + i / 7) % 8];
	}
	out.resize(p_chars);
	return out;
}

String to_string(const std::u32string &p_text) {
	return String::utf32(Span<char32_t>(p_text.data(), p_text.size()));
}

// A key that is absent, so the whole text is searched.
const char32_t *find_key = U"omega, alpha";

void BM_Find_String(benchmark::State &state) {
	const String text = to_string(make_word_list(size_t(state.range(0))));
	const String key(find_key);
	for (auto _ : state) {
		benchmark::DoNotOptimize(text.find(key));
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Find_StdU32(benchmark::State &state) {
	const std::u32string text = make_word_list(size_t(state.range(0)));
	const std::u32string key(find_key);
	for (auto _ : state) {
		benchmark::DoNotOptimize(text.find(key));
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_FindChar_String(benchmark::State &state) {
	const String text = to_string(make_word_list(size_t(state.range(0))));
	for (auto _ : state) {
		benchmark::DoNotOptimize(text.find_char(U'#'));
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_FindChar_StdU32(benchmark::State &state) {
	const std::u32string text = make_word_list(size_t(state.range(0)));
	for (auto _ : state) {
		benchmark::DoNotOptimize(text.find(U'#'));
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Replace_String(benchmark::State &state) {
	const String text = to_string(make_word_list(size_t(state.range(0))));
	const String key("eta");
	const String with("ETA!");
	for (auto _ : state) {
		String result = text.replace(key, with);
		benchmark::DoNotOptimize(result.ptr());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

std::u32string replace_std(const std::u32string &p_text, const std::u32string &p_key, const std::u32string &p_with) {
	std::u32string out;
	size_t from = 0;
	for (size_t pos = p_text.find(p_key); pos != std::u32string::npos; pos = p_text.find(p_key, from)) {
		out.append(p_text, from, pos - from);
		out += p_with;
		from = pos + p_key.size();
	}
	out.append(p_text, from, std::u32string::npos);
	return out;
}

void BM_Replace_StdU32(benchmark::State &state) {
	const std::u32string text = make_word_list(size_t(state.range(0)));
	const std::u32string key(U"eta");
	const std::u32string with(U"ETA!");
	for (auto _ : state) {
		std::u32string result = replace_std(text, key, with);
		benchmark::DoNotOptimize(result.data());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Split_String(benchmark::State &state) {
	const String text = to_string(make_word_list(size_t(state.range(0))));
	const String separator(", ");
	for (auto _ : state) {
		Vector<String> parts = text.split(separator);
		benchmark::DoNotOptimize(parts.ptr());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

std::vector<std::u32string> split_std(const std::u32string &p_text, const std::u32string &p_separator) {
	std::vector<std::u32string> parts;
	size_t from = 0;
	while (true) {
		const size_t pos = p_text.find(p_separator, from);
		if (pos == std::u32string::npos) {
			parts.push_back(p_text.substr(from));
			return parts;
		}
		parts.push_back(p_text.substr(from, pos - from));
		from = pos + p_separator.size();
	}
}

void BM_Split_StdU32(benchmark::State &state) {
	const std::u32string text = make_word_list(size_t(state.range(0)));
	const std::u32string separator(U", ");
	for (auto _ : state) {
		std::vector<std::u32string> parts = split_std(text, separator);
		benchmark::DoNotOptimize(parts.data());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_Find_String)->Arg(64)->Arg(4096)->Arg(262144);
BENCHMARK(BM_Find_StdU32)->Arg(64)->Arg(4096)->Arg(262144);
BENCHMARK(BM_FindChar_String)->Arg(64)->Arg(4096)->Arg(262144);
BENCHMARK(BM_FindChar_StdU32)->Arg(64)->Arg(4096)->Arg(262144);
BENCHMARK(BM_Replace_String)->Arg(64)->Arg(4096)->Arg(262144);
BENCHMARK(BM_Replace_StdU32)->Arg(64)->Arg(4096)->Arg(262144);
BENCHMARK(BM_Split_String)->Arg(64)->Arg(4096)->Arg(262144);
BENCHMARK(BM_Split_StdU32)->Arg(64)->Arg(4096)->Arg(262144);
