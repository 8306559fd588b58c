/*
 * Expands a byte stream into text in one forward pass. A token below 254 selects a codebook
 * string, while the two higher values introduce bytes copied unchanged from the input. The
 * branches of the loop only choose a source and a length; one shared step then checks the
 * remaining room and copies. For example, the bytes 1, 0, 254, 'Q' give "the Q" and the result 5.
 */
#include "core/misc/smaz.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// The reverse codebook of the Smaz scheme, in its published order; stored texts depend on it.
const char *const SMAZ_CODEBOOK[254] = {
	" ", "the", "e", "t", "a", "of", "o", "and", "i", "n", "s", "e ", "r", " th", " t", "in", "he",
	"th", "h", "he ", "to", "\r\n", "l", "s ", "d", " a", "an", "er", "c", " o", "d ", "on", " of",
	"re", "of ", "t ", ", ", "is", "u", "at", "   ", "n ", "or", "which", "f", "m", "as", "it",
	"that", "\n", "was", "en", "  ", " w", "es", " an", " i", "\r", "f ", "g", "p", "nd", " s",
	"nd ", "ed ", "w", "ed", "http://", "for", "te", "ing", "y ", "The", " c", "ti", "r ", "his",
	"st", " in", "ar", "nt", ",", " to", "y", "ng", " h", "with", "le", "al", "to ", "b", "ou",
	"be", "were", " b", "se", "o ", "ent", "ha", "ng ", "their", "\"", "hi", "from", " f", "in ",
	"de", "ion", "me", "v", ".", "ve", "all", "re ", "ri", "ro", "is ", "co", "f t", "are", "ea",
	". ", "her", " m", "er ", " p", "es ", "by", "they", "di", "ra", "ic", "not", "s, ", "d t",
	"at ", "ce", "la", "h ", "ne", "as ", "tio", "on ", "n t", "io", "we", " a ", "om", ", a",
	"s o", "ur", "li", "ll", "ch", "had", "this", "e t", "g ", "e\r\n", " wh", "ere", " co", "e o",
	"a ", "us", " d", "ss", "\n\r\n", "\r\n\r", "=\"", " be", " e", "s a", "ma", "one", "t t",
	"or ", "but", "el", "so", "l ", "e s", "s,", "no", "ter", " wa", "iv", "ho", "e a", " r",
	"hat", "s t", "ns", "ch ", "wh", "tr", "ut", "/", "have", "ly ", "ta", " ha", " on", "tha",
	"-", " l", "ati", "en ", "pe", " re", "there", "ass", "si", " fo", "wa", "ec", "our", "who",
	"its", "z", "fo", "rs", ">", "ot", "un", "<", "im", "th ", "nc", "ate", "><", "ver", "ad",
	" we", "ly", "ee", " n", "id", " cl", "ac", "il", "</", "rt", " wi", "div", "e, ", " it",
	"whi", " ma", "ge", "x", "e c", "men", ".com",
};

constexpr uint8_t SMAZ_VERBATIM_BYTE = 254;
// Followed by a count byte holding the length minus one, so a run carries 1 to 256 bytes: a count
// byte of 2 announces three bytes.
constexpr uint8_t SMAZ_VERBATIM_RUN = 255;

} // namespace

int smaz_decompress(const char *p_in, int p_inlen, char *p_out, int p_outlen) {
	// Clamped so that the failure result room + 1 is always representable.
	const int room_total = p_outlen < 0 ? 0 : (p_outlen == INT_MAX ? INT_MAX - 1 : p_outlen);
	// One more than a successful call can return, so callers can tell failure from a full buffer.
	// A negative output size counts as no room and fails with 1.
	const int failed = room_total + 1;
	if (p_inlen <= 0) {
		return 0;
	}
	// A null output is accepted when there is no room: a piece is at least one byte long, so the
	// room test fails before the copy is reached.
	if (p_in == nullptr || (p_out == nullptr && room_total > 0)) {
		return failed;
	}

	const uint8_t *in = reinterpret_cast<const uint8_t *>(p_in);
	const uint8_t *const in_end = in + p_inlen;
	char *out = p_out;
	int room = room_total;

	while (in < in_end) {
		const uint8_t token = *in++;
		const char *piece;
		int len;
		if (token == SMAZ_VERBATIM_BYTE) {
			if (in_end - in < 1) {
				return failed;
			}
			piece = reinterpret_cast<const char *>(in);
			len = 1;
			in += 1;
		} else if (token == SMAZ_VERBATIM_RUN) {
			if (in_end - in < 1) {
				return failed;
			}
			len = int(*in++) + 1;
			// Checked after the count byte is consumed, so the comparison covers just the bytes of
			// the run.
			if (in_end - in < len) {
				return failed;
			}
			piece = reinterpret_cast<const char *>(in);
			in += len;
		} else {
			piece = SMAZ_CODEBOOK[token];
			len = int(strlen(piece));
		}
		// Tested before the copy, so a piece is written whole or not at all. Pieces written
		// earlier stay in the buffer on failure.
		if (room < len) {
			return failed;
		}
		memcpy(out, piece, size_t(len));
		out += len;
		room -= len;
	}
	return room_total - room;
}
