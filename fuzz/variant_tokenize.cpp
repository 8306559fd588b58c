// Splits arbitrary bytes into Variant text tokens, through a string stream or, when the first
// byte says so, a byte stream that decodes strings as UTF-8. A failure must come with the
// error token and a message, values must have their kind's type, and the line counter only
// grows.

#include "core/variant/variant.h"
#include "core/variant/variant_parser.h"
#include "fuzz/variant_fuzz.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The input's bytes as the characters of a file.
class FuzzByteStream : public VariantParser::Stream {
public:
	FuzzByteStream(const uint8_t *p_data, size_t p_size) :
			data(p_data), size(p_size) {}
	bool is_utf8() const override { return true; }

protected:
	uint32_t _read_buffer(char32_t *p_buffer, uint32_t p_num_chars) override {
		uint32_t count = 0;
		while (count < p_num_chars && at < size) {
			p_buffer[count++] = data[at++];
		}
		// As a file: at its end once a read ran into the end.
		past_end = past_end || count < p_num_chars;
		return count;
	}
	bool _is_eof() const override { return past_end; }

private:
	const uint8_t *data;
	size_t size;
	size_t at = 0;
	bool past_end = false;
};

void tokenize(VariantParser::Stream &p_stream, size_t p_limit) {
	int line = 1;
	for (size_t i = 0; i <= p_limit + 1; i++) {
		VariantParser::Token token;
		String error;
		const int line_before = line;
		const Error err = VariantParser::get_token(&p_stream, token, line, error);
		variant_fuzz_check(line >= line_before);
		if (err != OK) {
			variant_fuzz_check(token.type == VariantParser::TK_ERROR && !error.is_empty());
			return;
		}
		switch (token.type) {
			case VariantParser::TK_EOF:
				return;
			case VariantParser::TK_IDENTIFIER:
			case VariantParser::TK_STRING:
				variant_fuzz_check(token.value.get_type() == Variant::STRING);
				break;
			case VariantParser::TK_STRING_NAME:
				variant_fuzz_check(token.value.get_type() == Variant::STRING_NAME);
				break;
			case VariantParser::TK_NUMBER:
				variant_fuzz_check(token.value.get_type() == Variant::INT || token.value.get_type() == Variant::FLOAT);
				break;
			case VariantParser::TK_COLOR:
				variant_fuzz_check(token.value.get_type() == Variant::COLOR);
				break;
			default:
				variant_fuzz_check(token.type < VariantParser::TK_MAX);
				break;
		}
	}
	// More tokens than characters: some token consumed nothing.
	variant_fuzz_check(false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 1 || p_size > 65536) {
		return 0;
	}
	variant_fuzz_register();
	if (p_data[0] & 1) {
		FuzzByteStream stream(p_data + 1, p_size - 1);
		stream.readahead_enabled = (p_data[0] & 2) != 0;
		tokenize(stream, p_size);
	} else {
		const String text = String::utf8(reinterpret_cast<const char *>(p_data + 1), int(p_size - 1));
		VariantParser::StreamString stream(text);
		tokenize(stream, size_t(text.length()));
	}
	return 0;
}
