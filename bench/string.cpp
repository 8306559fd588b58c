// String against std::u32string: construction from UTF-8, concatenation, comparison and
// hashing, side by side. The std side decodes UTF-8 with a minimal loop (no validation
// reports), which is the cheapest a standard-library user would write.

#include "core/math/random_pcg.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The index steps through the eight pieces with i * 7 + i / 3, so the order looks irregular but is
// the same on every run: i = 0, 1, 2, 3, 4 gives 0, 7, 6, 6, 5. p_chars counts characters and not
// bytes, since each piece is a single code point of one to four bytes; 16 characters come to 32
// bytes.
std::string make_utf8_text(size_t p_chars) {
	static const char *pieces[] = { "a", "b", "c", " ", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "z" };
	std::string out;
	for (size_t i = 0; i < p_chars; i++) {
		out += pieces[(i * 7 + i / 3) % 8];
	}
	return out;
}

// The lead byte alone picks the sequence length, and the continuation bytes are masked without a
// check of their top bits. For example c3 a9 gives (0x03 << 6) | 0x29 = 0xe9. The input is
// therefore expected to be well-formed, as make_utf8_text produces it.
std::u32string decode_utf8_std(const std::string &p_text) {
	std::u32string out;
	// A character takes at least one byte, so the byte count is an upper bound on the characters
	// and push_back never reallocates.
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
			// A lead byte whose sequence runs past the end fails its own length test and the
			// longer ones after it, and so lands here. One byte is consumed, which keeps the loop
			// moving to the end.
			out.push_back(0xfffd);
			i += 1;
		}
	}
	return out;
}

// Folds each character into h * 33 + c, starting from 5381, and lets the unsigned 32-bit value
// wrap. "a" gives 5381 * 33 + 97 = 177670, and an empty text gives the seed itself.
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
	// The rate counts UTF-8 input bytes, while the benchmark argument counts characters.
	// BM_FromUtf8_StdU32 uses the same measure, so the two rates compare directly.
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

// Decoding happens once before the loop, so only the encoding and the release of its result are
// timed.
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
		// The string starts empty in each iteration, so the cost of growing its buffer is part of
		// the measurement, as it is in BM_Concat_StdU32.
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

// Equal contents are the long case for a comparison: there is no mismatch at which it could stop
// early. Both operands are built before the loop.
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
	// A std::u32string copy owns its characters, so no extra step is needed here to get two
	// separate buffers.
	const std::u32string b = a;
	for (auto _ : state) {
		benchmark::DoNotOptimize(a == b);
	}
}

// b is a with one more character, so a is a proper prefix of it and the order is decided only
// where a ends. With an argument of 16 that means 16 equal characters before the lengths tell them
// apart.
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

// Hashes the same decoded text as the other two hash benchmarks, with the multiply-and-add loop of
// djb2_std taking one character at a time.
void BM_Hash_StdU32Djb2(benchmark::State &state) {
	const std::string text = make_utf8_text(size_t(state.range(0)));
	const std::u32string s = decode_utf8_std(text);
	for (auto _ : state) {
		benchmark::DoNotOptimize(djb2_std(s));
	}
}

// The algorithm behind std::hash is left to the standard library, so this time can differ between
// library implementations in a way that the djb2 loop's does not depend on.
void BM_Hash_StdU32StdHash(benchmark::State &state) {
	const std::string text = make_utf8_text(size_t(state.range(0)));
	const std::u32string s = decode_utf8_std(text);
	const std::hash<std::u32string> hasher;
	for (auto _ : state) {
		benchmark::DoNotOptimize(hasher(s));
	}
}

// The copy is only read, through ptr(). Calling ptrw() here, as BM_Equal_String does to get a
// distinct buffer, would change what is timed.
void BM_Copy_String(benchmark::State &state) {
	const String s = String("x").repeat(int(state.range(0)));
	for (auto _ : state) {
		String copy = s;
		benchmark::DoNotOptimize(copy.ptr());
	}
}

// At 16 characters and more the text is too long for the inline storage of the common standard
// libraries, so each copy allocates, copies the characters and frees them again.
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
// The argument counts appended pieces here and not characters. A piece has six characters, so the
// finished strings hold 96 and 6144.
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
	// Whole words are added until the target is reached or passed. The index formula gives a fixed
	// order that begins alpha, zeta, gamma, theta, epsilon, beta, eta.
	for (size_t i = 0; out.size() < p_chars; i++) {
		if (i > 0) {
			out += U", ";
		}
		out += words[(i * 5 + i / 7) % 8];
	}
	// Cuts the overshoot so that the text has exactly p_chars characters, which the
	// items-processed counts rely on. The cut can fall inside a word: a 64-character list ends in
	// "et", the start of a tenth word.
	out.resize(p_chars);
	return out;
}

// Lets the engine side start from the list that make_word_list builds for the std side, so both
// work on the same characters. The callers convert before their timed loop.
String to_string(const std::u32string &p_text) {
	return String::utf32(Span<char32_t>(p_text.data(), p_text.size()));
}

// A key that is absent, so the whole text is searched.
const char32_t *find_key = U"omega, alpha";

void BM_Find_String(benchmark::State &state) {
	const String text = to_string(make_word_list(size_t(state.range(0))));
	// The key's first letter does occur in the text, in each "epsilon", so a search led by the
	// first character meets candidates that fail on the next one ("on" against "om").
	const String key(find_key);
	for (auto _ : state) {
		benchmark::DoNotOptimize(text.find(key));
	}
	// One item is one character of the text, so the rate reads as characters searched per second.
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
		// The word list holds only lowercase letters, commas and spaces, so '#' is never found and
		// the scan runs to the end of the text.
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
	// "eta" is a word of the list and also the tail of "zeta", "beta" and "theta", so matches are
	// frequent. The replacement is one character longer than the key: the 64-character text has
	// five matches and grows to 69.
	const String key("eta");
	const String with("ETA!");
	for (auto _ : state) {
		String result = text.replace(key, with);
		benchmark::DoNotOptimize(result.ptr());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// Copies the stretch before each match, then the replacement, and resumes behind the match, so
// matches do not overlap and replaced text is not searched again. "zeta, eta" becomes "z" + "ETA!"
// + ", " + "ETA!". p_key must not be empty, because from would then stop advancing and the loop
// would not end.
std::u32string replace_std(const std::u32string &p_text, const std::u32string &p_key, const std::u32string &p_with) {
	std::u32string out;
	size_t from = 0;
	for (size_t pos = p_text.find(p_key); pos != std::u32string::npos; pos = p_text.find(p_key, from)) {
		out.append(p_text, from, pos - from);
		out += p_with;
		from = pos + p_key.size();
	}
	// Adds what follows the last match. With no match from is still 0 and this copies the whole
	// text; with a match at the very end it adds nothing.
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

// Returns one part more than there are separators, so an empty text gives one empty part, and
// adjacent or trailing separators give empty parts too. "a, b" finds the separator at 1, stores
// "a", and continues from 3 with "b". p_separator must not be empty, or from would never move.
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
		// Building the parts and destroying them both fall inside the timed loop. The 64-character
		// list splits into ten parts.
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

// Decoding and encoding a few MB of UTF-8 against a plain hand loop that does the same work:
// it checks every sequence as the engine does (overlong forms, surrogates, values beyond
// U+10FFFF, truncated sequences each become U+FFFD), decodes into a char32_t buffer it
// allocates at the same upper bound (one character per byte plus a terminator) and frees it,
// and encodes with a sizing pass and a writing pass into a byte buffer it allocates. Neither
// text holds a bad sequence. "MostlyAscii" is words of ASCII letters with about one accented
// letter in 40 characters, like most text files and JSON; "Mixed" is about half ASCII, the
// rest two-, three- and four-byte characters.
namespace {

// A lower bound on the size of each text: generation stops with the first piece that reaches it.
constexpr size_t CODEC_TEXT_BYTES = 4 * 1024 * 1024;

std::string make_codec_text(bool p_mostly_ascii) {
	static const char *ascii_words[] = { "the", "engine", "reads", "text", "files", "and", "JSON", "data,", "line", "by", "line.\n", "{\"key\": 12.5}" };
	static const char *others[] = { "\xc3\xa9", "\xc3\xbc", "\xd0\x96", "\xe2\x82\xac", "\xe3\x81\x82", "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\xf0\x9d\x84\x9e" };
	RandomPCG rng(20261218);
	std::string out;
	// The last round starts below the limit and adds at most 15 bytes, the 13-byte word plus a
	// two-byte letter, so the 16 spare bytes rule out a reallocation. A longer word in the table
	// needs a larger margin.
	out.reserve(CODEC_TEXT_BYTES + 16);
	while (out.size() < CODEC_TEXT_BYTES) {
		if (p_mostly_ascii) {
			// The bound passed to rand has to match the table length, 12 words here and 8 entries
			// in others, so change them together.
			out += ascii_words[rng.rand(12)];
			// Only the first two entries of others are used here, and both are two-byte accented
			// letters. Reordering that table would bring other scripts into the mostly ASCII text.
			out += rng.rand(8) == 0 ? others[rng.rand(2)] : " ";
		} else {
			out += rng.rand(2) == 0 ? ascii_words[rng.rand(12)] : others[rng.rand(8)];
		}
	}
	return out;
}

// Both texts are built on the first call, whichever one is asked for, and then live until the
// program ends, so the returned reference stays valid. The benchmarks call this before their loop,
// which keeps the generation out of the timing.
const std::string &codec_text(bool p_mostly_ascii) {
	static const std::string mostly_ascii = make_codec_text(true);
	static const std::string mixed = make_codec_text(false);
	return p_mostly_ascii ? mostly_ascii : mixed;
}

// A checking decoder written the plain way: one byte at a time.
char32_t *decode_utf8_plain(const uint8_t *p_src, size_t p_len, size_t *r_count) {
	char32_t *const out = static_cast<char32_t *>(malloc((p_len + 1) * sizeof(char32_t)));
	char32_t *dst = out;
	size_t i = 0;
	while (i < p_len) {
		const uint32_t c = p_src[i];
		if (c < 0x80) {
			*dst++ = char32_t(c);
			i++;
			continue;
		}
		uint32_t need;
		uint32_t value;
		uint32_t min;
		// The lead ranges leave out c0 and c1, which could only begin overlong forms, and f5 and
		// above, which would exceed U+10FFFF. A stray continuation byte also matches no range. min
		// is the smallest value that needs this many bytes.
		if (c >= 0xc2 && c <= 0xdf) {
			need = 1, value = c & 0x1f, min = 0x80;
		} else if (c >= 0xe0 && c <= 0xef) {
			need = 2, value = c & 0x0f, min = 0x800;
		} else if (c >= 0xf0 && c <= 0xf4) {
			need = 3, value = c & 0x07, min = 0x10000;
		} else {
			*dst++ = 0xfffd;
			i++;
			continue;
		}
		uint32_t k = 1;
		// Stops early at the end of the input or at a byte that is not a continuation, which
		// leaves k at or below need. For e2 82 ac the value goes 0x2, 0x82, 0x20ac and k ends at
		// 3.
		for (; k <= need && i + k < p_len && (p_src[i + k] & 0xc0) == 0x80; k++) {
			value = (value << 6) | (p_src[i + k] & 0x3f);
		}
		// Rejects in turn truncated sequences, overlong forms (e0 80 80 gives 0, below 0x800),
		// values such as f4 90 80 80 = 0x110000, and surrogates such as ed a0 80 = 0xd800.
		if (k <= need || value < min || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
			*dst++ = 0xfffd;
			// Only the lead byte is skipped, so the bytes after it are examined afresh: e2 82 41
			// yields U+FFFD, U+FFFD, "A".
			i++;
			continue;
		}
		*dst++ = char32_t(value);
		i += need + 1;
	}
	*dst = 0;
	*r_count = size_t(dst - out);
	return out;
}

// The plain encoder: a sizing pass, then a writing pass.
char *encode_utf8_plain(const char32_t *p_src, size_t p_len, size_t *r_bytes) {
	size_t total = 0;
	for (size_t i = 0; i < p_len; i++) {
		const uint32_t c = p_src[i];
		// These limits must stay the same as those of the writing pass below, since the buffer is
		// sized from this sum and the writes are not bounds-checked.
		total += c < 0x80 ? 1 : (c < 0x800 ? 2 : (c < 0x10000 ? 3 : 4));
	}
	char *const out = static_cast<char *>(malloc(total + 1));
	uint8_t *dst = reinterpret_cast<uint8_t *>(out);
	for (size_t i = 0; i < p_len; i++) {
		const uint32_t c = p_src[i];
		if (c < 0x80) {
			*dst++ = uint8_t(c);
		} else if (c < 0x800) {
			*dst++ = uint8_t(0xc0 | (c >> 6));
			*dst++ = uint8_t(0x80 | (c & 0x3f));
		} else if (c < 0x10000) {
			*dst++ = uint8_t(0xe0 | (c >> 12));
			*dst++ = uint8_t(0x80 | ((c >> 6) & 0x3f));
			*dst++ = uint8_t(0x80 | (c & 0x3f));
		} else {
			*dst++ = uint8_t(0xf0 | (c >> 18));
			*dst++ = uint8_t(0x80 | ((c >> 12) & 0x3f));
			*dst++ = uint8_t(0x80 | ((c >> 6) & 0x3f));
			*dst++ = uint8_t(0x80 | (c & 0x3f));
		}
	}
	*dst = 0;
	*r_bytes = total;
	return out;
}

void BM_DecodeUtf8_String(benchmark::State &state, bool p_mostly_ascii) {
	const std::string &text = codec_text(p_mostly_ascii);
	for (auto _ : state) {
		String s = String::utf8(text.data(), int(text.size()));
		benchmark::DoNotOptimize(s.ptr());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_DecodeUtf8_PlainLoop(benchmark::State &state, bool p_mostly_ascii) {
	const std::string &text = codec_text(p_mostly_ascii);
	for (auto _ : state) {
		size_t count;
		char32_t *chars = decode_utf8_plain(reinterpret_cast<const uint8_t *>(text.data()), text.size(), &count);
		benchmark::DoNotOptimize(chars);
		// Releasing the buffer inside the loop matches the String in BM_DecodeUtf8_String, which
		// is destroyed at the end of each iteration.
		free(chars);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_EncodeUtf8_String(benchmark::State &state, bool p_mostly_ascii) {
	const std::string &text = codec_text(p_mostly_ascii);
	const String s = String::utf8(text.data(), int(text.size()));
	for (auto _ : state) {
		CharString cs = s.utf8();
		benchmark::DoNotOptimize(cs.ptr());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_EncodeUtf8_PlainLoop(benchmark::State &state, bool p_mostly_ascii) {
	const std::string &text = codec_text(p_mostly_ascii);
	// The engine's decoder supplies the input here as well, so both encoders work from the same
	// characters.
	const String s = String::utf8(text.data(), int(text.size()));
	for (auto _ : state) {
		size_t bytes;
		char *out = encode_utf8_plain(s.get_data(), size_t(s.length()), &bytes);
		benchmark::DoNotOptimize(out);
		free(out);
	}
	// Counts the size of the UTF-8 text, which is what the encoders produce here, so encoding and
	// decoding rates share one unit.
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

} // namespace

// The middle argument only becomes part of the benchmark's name; the bool after it selects the
// text, so the two must be kept in agreement.
BENCHMARK_CAPTURE(BM_DecodeUtf8_String, MostlyAscii, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeUtf8_PlainLoop, MostlyAscii, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeUtf8_String, Mixed, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeUtf8_PlainLoop, Mixed, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EncodeUtf8_String, MostlyAscii, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EncodeUtf8_PlainLoop, MostlyAscii, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EncodeUtf8_String, Mixed, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EncodeUtf8_PlainLoop, Mixed, false)->Unit(benchmark::kMicrosecond);
