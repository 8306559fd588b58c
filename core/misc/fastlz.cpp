#include "core/misc/fastlz.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int FASTLZ_MAX_COPY = 32; // Longest literal run of one instruction.
constexpr int FASTLZ_MAX_LEN = 264; // Longest level-1 match piece.
constexpr uint32_t FASTLZ_MAX_L1_DISTANCE = 8192; // Level-1 candidates lie closer than this.
constexpr uint32_t FASTLZ_MAX_L2_DISTANCE = 8191; // Level-2 near form; from here on: far form.
constexpr uint32_t FASTLZ_MAX_FAR_DISTANCE = 65535 + FASTLZ_MAX_L2_DISTANCE - 1;
constexpr int FASTLZ_HASH_LOG = 13;
constexpr int FASTLZ_HASH_SIZE = 1 << FASTLZ_HASH_LOG;
constexpr uint32_t FASTLZ_HASH_MASK = FASTLZ_HASH_SIZE - 1;

// Hash of the three bytes at p, in 16-bit arithmetic.
inline uint32_t fastlz_hash(const uint8_t *p) {
	const uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
	const uint32_t w = uint32_t(p[1]) | (uint32_t(p[2]) << 8);
	return (v ^ w ^ (v >> (16 - FASTLZ_HASH_LOG))) & FASTLZ_HASH_MASK;
}

// Writes one match of p_len bytes (at least 3) found p_distance bytes back.
uint8_t *fastlz1_emit_match(uint8_t *op, uint32_t p_len, uint32_t p_distance) {
	// Both are biased: a length field of 1 copies 3 bytes, a distance field of 0 is 1 byte back.
	uint32_t len = p_len - 2;
	const uint32_t distance = p_distance - 1;
	while (len > FASTLZ_MAX_LEN - 2) {
		*op++ = uint8_t((7 << 5) + (distance >> 8));
		*op++ = uint8_t(FASTLZ_MAX_LEN - 2 - 7 - 2);
		*op++ = uint8_t(distance & 255);
		len -= FASTLZ_MAX_LEN - 2;
	}
	if (len < 7) {
		*op++ = uint8_t((len << 5) + (distance >> 8));
		*op++ = uint8_t(distance & 255);
	} else {
		*op++ = uint8_t((7 << 5) + (distance >> 8));
		*op++ = uint8_t(len - 7);
		*op++ = uint8_t(distance & 255);
	}
	return op;
}

uint8_t *fastlz2_emit_length_tail(uint8_t *op, uint32_t p_len) {
	for (p_len -= 7; p_len >= 255; p_len -= 255) {
		*op++ = 255;
	}
	*op++ = uint8_t(p_len);
	return op;
}

uint8_t *fastlz2_emit_match(uint8_t *op, uint32_t p_len, uint32_t p_distance) {
	const uint32_t len = p_len - 2;
	uint32_t distance = p_distance - 1;
	if (distance < FASTLZ_MAX_L2_DISTANCE) {
		if (len < 7) {
			*op++ = uint8_t((len << 5) + (distance >> 8));
		} else {
			*op++ = uint8_t((7 << 5) + (distance >> 8));
			op = fastlz2_emit_length_tail(op, len);
		}
		*op++ = uint8_t(distance & 255);
		return op;
	}
	// Far form: the near code 31/255 announces a 16-bit distance stored high byte first.
	distance -= FASTLZ_MAX_L2_DISTANCE;
	if (len < 7) {
		*op++ = uint8_t((len << 5) + 31);
	} else {
		*op++ = uint8_t((7 << 5) + 31);
		op = fastlz2_emit_length_tail(op, len);
	}
	*op++ = 255;
	*op++ = uint8_t(distance >> 8);
	*op++ = uint8_t(distance & 255);
	return op;
}

template <int LEVEL>
int fastlz_compress_level(const void *p_input, int p_length, void *p_output) {
	if (p_length <= 0 || p_input == nullptr || p_output == nullptr) {
		return 0;
	}
	const uint8_t *in = static_cast<const uint8_t *>(p_input);
	uint8_t *const out_start = static_cast<uint8_t *>(p_output);
	uint8_t *op = out_start;
	const uint32_t length = uint32_t(p_length);

	if (length < 4) {
		*op++ = uint8_t(length - 1);
		memcpy(op, in, length);
		return int(length + 1);
	}

	// Input positions; every slot starts at the beginning of the input.
	uint32_t htab[FASTLZ_HASH_SIZE] = {};

	// A literal run keeps its control byte as a placeholder (a full run) until the run ends;
	// `copy` counts the bytes of the open run.
	uint32_t copy = 2;
	*op++ = FASTLZ_MAX_COPY - 1;
	*op++ = in[0];
	*op++ = in[1];
	uint32_t ip = 2;

	// Matching stops 13 bytes before the end, so the checks below never read past the input.
	while (ip + 13 < length) {
		const uint32_t anchor = ip;
		uint32_t distance = 0;
		uint32_t matched = 3; // Bytes already known to match.
		bool found = false;

		if (LEVEL == 2 && in[ip] == in[ip - 1] && in[ip + 1] == in[ip] && in[ip + 2] == in[ip]) {
			distance = 1;
			found = true;
		} else {
			const uint32_t hash = fastlz_hash(in + ip);
			const uint32_t ref = htab[hash];
			htab[hash] = ip;
			distance = ip - ref;
			const uint32_t max_distance = LEVEL == 1 ? FASTLZ_MAX_L1_DISTANCE : FASTLZ_MAX_FAR_DISTANCE;
			found = distance != 0 && distance < max_distance && in[ref] == in[ip] &&
					in[ref + 1] == in[ip + 1] && in[ref + 2] == in[ip + 2];
			if (LEVEL == 2 && found && distance >= FASTLZ_MAX_L2_DISTANCE) {
				// A far match costs two more bytes, so it must be at least five bytes long.
				found = in[ref + 3] == in[ip + 3] && in[ref + 4] == in[ip + 4];
				matched = 5;
			}
		}

		if (!found) {
			*op++ = in[ip++];
			copy++;
			if (copy == FASTLZ_MAX_COPY) {
				copy = 0;
				*op++ = FASTLZ_MAX_COPY - 1;
			}
			continue;
		}

		// Extend the match; its last three input bytes are always left for literals.
		uint32_t end = anchor + matched;
		while (end < length - 3 && in[end] == in[end - distance]) {
			end++;
		}

		if (copy) {
			*(op - copy - 1) = uint8_t(copy - 1);
		} else {
			op--; // Drop the placeholder of a run that stayed empty.
		}
		copy = 0;

		if (LEVEL == 1) {
			op = fastlz1_emit_match(op, end - anchor, distance);
		} else {
			op = fastlz2_emit_match(op, end - anchor, distance);
		}

		// The last two positions inside the match join the table; scanning resumes after it.
		htab[fastlz_hash(in + end - 2)] = end - 2;
		htab[fastlz_hash(in + end - 1)] = end - 1;
		ip = end;

		*op++ = FASTLZ_MAX_COPY - 1;
	}

	while (ip < length) {
		*op++ = in[ip++];
		copy++;
		if (copy == FASTLZ_MAX_COPY) {
			copy = 0;
			*op++ = FASTLZ_MAX_COPY - 1;
		}
	}
	if (copy) {
		*(op - copy - 1) = uint8_t(copy - 1);
	} else {
		op--;
	}

	if (LEVEL == 2) {
		*out_start |= 1 << 5;
	}
	return int(op - out_start);
}

// Copies p_count bytes from p_distance bytes back in increasing order, so that a distance
// shorter than the count repeats the last bytes.
inline void fastlz_copy_match(uint8_t *op, uint32_t p_distance, uint32_t p_count) {
	const uint8_t *ref = op - p_distance;
	if (p_distance >= p_count) {
		memcpy(op, ref, p_count);
		return;
	}
	for (uint32_t i = 0; i < p_count; i++) {
		op[i] = ref[i];
	}
}

template <int LEVEL>
int fastlz_decompress_level(const void *p_input, int p_length, void *p_output, int p_maxout) {
	if (p_length <= 0 || p_maxout < 0 || p_input == nullptr || (p_output == nullptr && p_maxout > 0)) {
		return 0;
	}
	const uint8_t *in = static_cast<const uint8_t *>(p_input);
	uint8_t *out = static_cast<uint8_t *>(p_output);
	const uint32_t length = uint32_t(p_length);
	const uint32_t maxout = uint32_t(p_maxout);
	uint32_t ip = 0;
	uint32_t op = 0;
	uint32_t ctrl = in[ip++] & 31;

	for (;;) {
		if (ctrl >= 32) {
			// Lengths are kept in 64 bits: a level-2 length can grow with every input byte.
			uint64_t len = (ctrl >> 5) - 1;
			if (len == 7 - 1) {
				if (LEVEL == 1) {
					if (ip >= length) {
						return 0;
					}
					len += in[ip++];
				} else {
					uint8_t code;
					do {
						if (ip >= length) {
							return 0;
						}
						code = in[ip++];
						len += code;
					} while (code == 255);
				}
			}
			if (ip >= length) {
				return 0;
			}
			const uint32_t lo = in[ip++];
			uint32_t distance = ((ctrl & 31) << 8) + lo + 1;
			if (LEVEL == 2 && distance == 8192) {
				if (length - ip < 2) {
					return 0;
				}
				distance = ((uint32_t(in[ip]) << 8) | in[ip + 1]) + 8192;
				ip += 2;
			}
			len += 3;
			if (len > maxout - op || distance > op) {
				return 0;
			}
			fastlz_copy_match(out + op, distance, uint32_t(len));
			op += uint32_t(len);
		} else {
			const uint32_t run = ctrl + 1;
			if (run > length - ip || run > maxout - op) {
				return 0;
			}
			memcpy(out + op, in + ip, run);
			ip += run;
			op += run;
		}

		if (LEVEL == 1 ? length - ip < 2 : ip >= length) {
			break;
		}
		ctrl = in[ip++];
	}
	return int(op);
}

} // namespace

int fastlz1_compress(const void *p_input, int p_length, void *p_output) {
	return fastlz_compress_level<1>(p_input, p_length, p_output);
}

int fastlz2_compress(const void *p_input, int p_length, void *p_output) {
	return fastlz_compress_level<2>(p_input, p_length, p_output);
}

int fastlz_compress(const void *p_input, int p_length, void *p_output) {
	if (p_length < 65536) {
		return fastlz1_compress(p_input, p_length, p_output);
	}
	return fastlz2_compress(p_input, p_length, p_output);
}

int fastlz1_decompress(const void *p_input, int p_length, void *p_output, int p_maxout) {
	return fastlz_decompress_level<1>(p_input, p_length, p_output, p_maxout);
}

int fastlz2_decompress(const void *p_input, int p_length, void *p_output, int p_maxout) {
	return fastlz_decompress_level<2>(p_input, p_length, p_output, p_maxout);
}

int fastlz_decompress(const void *p_input, int p_length, void *p_output, int p_maxout) {
	if (p_length <= 0 || p_input == nullptr) {
		return 0;
	}
	const int level = static_cast<const uint8_t *>(p_input)[0] >> 5;
	if (level == 0) {
		return fastlz1_decompress(p_input, p_length, p_output, p_maxout);
	}
	if (level == 1) {
		return fastlz2_decompress(p_input, p_length, p_output, p_maxout);
	}
	return 0;
}
