/*
 * Turns a line of text into a tree of nodes and evaluates that tree as often as wanted with
 * different inputs. parse runs a recursive-descent parser that pulls tokens on demand from the
 * stored text, looks ahead by restoring read_position, and groups operators by priority once a run
 * of operands is collected. execute walks the tree from root, evaluating children before the node
 * that uses them. One linked list owns the nodes, while the pointers between them own nothing. The
 * first parse error is kept and blocks execution, so parse has to succeed before execute.
 */
#include "core/math/expression.h"

#include "core/errors/error_macros.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/string/char_utils.h"
#include "core/variant/dictionary.h"

// ---- Errors and characters ----

void Expression::_set_error(const String &p_error) {
	// The first message wins: once a parse has failed, later errors are mostly consequences of it.
	// The flag also acts as a brake, since the parse functions test error_set after reading a
	// token and return nullptr.
	if (error_set) {
		return;
	}
	error_text = p_error;
	error_set = true;
}

// At the end of the text this gives 0 without moving read_position, so it can be called there
// repeatedly. A caller that wants to put a character back must therefore step back only when it
// got something other than 0.
char32_t Expression::_read_char() {
	if (read_position >= expression_text.length()) {
		return 0;
	}
	return expression_text.ptr()[read_position++];
}

namespace {

// Looks at a character without consuming it; past the end it gives 0, which matches no digit,
// letter or operator the tokenizer compares it with.
char32_t expression_peek(const String &p_text, int32_t p_position) {
	return p_position < p_text.length() ? p_text.ptr()[p_position] : 0;
}

bool expression_is_hex_digit(char32_t p_c) {
	return is_digit(p_c) || (p_c >= 'a' && p_c <= 'f') || (p_c >= 'A' && p_c <= 'F');
}

// The Variant services take the argument list as a mutable array of const pointers.
const Variant **expression_argument_pointers(const Vector<const Variant *> &p_pointers) {
	// Only the constness of the pointer array is dropped; the Variants pointed to stay const.
	return const_cast<const Variant **>(p_pointers.ptr());
}

// Expects a character that expression_is_hex_digit accepted. Lower-case letters come after
// upper-case ones in the character set, so one comparison picks the base: 'F' gives 5 + 10 = 15,
// and so does 'f'.
uint32_t expression_hex_value(char32_t p_c) {
	if (is_digit(p_c)) {
		return p_c - '0';
	}
	return (p_c >= 'a' ? p_c - 'a' : p_c - 'A') + 10;
}

} // namespace

// ---- Tokenizer ----

Error Expression::_get_token(Token &r_token) {
	// Only blanks make this loop turn again; any other character ends in a token or an error. The
	// parser ignores the returned Error and tests error_set or the token type instead.
	while (true) {
		const char32_t c = _read_char();
		// Cleared on each turn so that a token without a value does not carry the one left by the
		// caller's previous token.
		r_token.value = Variant();
		switch (c) {
			case 0:
				r_token.type = TOKEN_EOF;
				return OK;
			case '{':
				r_token.type = TOKEN_CURLY_OPEN;
				return OK;
			case '}':
				r_token.type = TOKEN_CURLY_CLOSE;
				return OK;
			case '[':
				r_token.type = TOKEN_BRACKET_OPEN;
				return OK;
			case ']':
				r_token.type = TOKEN_BRACKET_CLOSE;
				return OK;
			case '(':
				r_token.type = TOKEN_PAREN_OPEN;
				return OK;
			case ')':
				r_token.type = TOKEN_PAREN_CLOSE;
				return OK;
			case ':':
				r_token.type = TOKEN_COLON;
				return OK;
			case ',':
				r_token.type = TOKEN_COMMA;
				return OK;
			case '+':
				r_token.type = TOKEN_OP_ADD;
				return OK;
			case '-':
				r_token.type = TOKEN_OP_SUB;
				return OK;
			case '/':
				r_token.type = TOKEN_OP_DIV;
				return OK;
			case '%':
				r_token.type = TOKEN_OP_MOD;
				return OK;
			case '^':
				r_token.type = TOKEN_OP_BIT_XOR;
				return OK;
			case '~':
				r_token.type = TOKEN_OP_BIT_INVERT;
				return OK;
			default:
				break;
		}

		const char32_t n = expression_peek(expression_text, read_position);
		// Two-character operators: the second character is taken only when it matches.
		auto pair = [&](char32_t p_second, TokenType p_both, TokenType p_single) {
			if (n == p_second) {
				read_position++;
				r_token.type = p_both;
			} else {
				r_token.type = p_single;
			}
			return OK;
		};
		switch (c) {
			case '!':
				return pair('=', TOKEN_OP_NOT_EQUAL, TOKEN_OP_NOT);
			case '&':
				return pair('&', TOKEN_OP_AND, TOKEN_OP_BIT_AND);
			case '|':
				return pair('|', TOKEN_OP_OR, TOKEN_OP_BIT_OR);
			case '*':
				return pair('*', TOKEN_OP_POW, TOKEN_OP_MUL);
			case '<':
				// A doubled character is tested before pair, which can tell only one second
				// character apart: "<<" is a shift, "<=" a comparison, and "<" followed by
				// anything else stays a single token. The '>' case works the same way.
				if (n == '<') {
					read_position++;
					r_token.type = TOKEN_OP_SHIFT_LEFT;
					return OK;
				}
				return pair('=', TOKEN_OP_LESS_EQUAL, TOKEN_OP_LESS);
			case '>':
				if (n == '>') {
					read_position++;
					r_token.type = TOKEN_OP_SHIFT_RIGHT;
					return OK;
				}
				return pair('=', TOKEN_OP_GREATER_EQUAL, TOKEN_OP_GREATER);
			case '=':
				// There is no assignment in this language, so a lone '=' is an error.
				if (n == '=') {
					read_position++;
					r_token.type = TOKEN_OP_EQUAL;
					return OK;
				}
				_set_error("Expected '='");
				r_token.type = TOKEN_ERROR;
				return ERR_PARSE_ERROR;
			case '$': {
				if (!is_digit(n)) {
					_set_error("Expected number after '$'");
					r_token.type = TOKEN_ERROR;
					return ERR_PARSE_ERROR;
				}
				uint32_t index = 0; // Wraps on overflow, as the language defines.
				while (is_digit(expression_peek(expression_text, read_position))) {
					index = index * 10 + uint32_t(expression_text.ptr()[read_position] - '0');
					read_position++;
				}
				r_token.type = TOKEN_INPUT;
				// The signed conversion can give a negative index: "$4294967295" becomes -1.
				// Nothing is checked here, because the number of inputs is known only at
				// execution, where _execute rejects an index out of range.
				r_token.value = int32_t(index);
				return OK;
			}
			case '"':
			case '\'':
				return _get_string_token(c, r_token);
			default:
				break;
		}

		// Blanks and control characters separate tokens and are otherwise dropped. The end of the
		// text, also below 32, was already handled by the first switch.
		if (c <= 32) {
			continue;
		}
		// This test has to come before the one for a lone period: ".5" is a number, while the '.'
		// in "a.b" is followed by a letter and becomes TOKEN_PERIOD.
		if (is_digit(c) || (c == '.' && is_digit(n))) {
			return _get_number_token(c, r_token);
		}
		if (is_unicode_identifier_start(c)) {
			String word;
			word += c;
			while (is_unicode_identifier_continue(expression_peek(expression_text, read_position))) {
				word += expression_text.ptr()[read_position];
				read_position++;
			}
			_classify_word(word, r_token);
			return OK;
		}
		if (c == '.') {
			r_token.type = TOKEN_PERIOD;
			return OK;
		}
		_set_error("Unexpected character.");
		r_token.type = TOKEN_ERROR;
		return ERR_PARSE_ERROR;
	}
}

// Starts after the opening quote and reads to the same kind of quote, so the other kind may appear
// inside unescaped. The variable lead holds the first half of a surrogate pair until the next
// escape completes it; anything else that arrives while it is set is an error.
Error Expression::_get_string_token(char32_t p_quote, Token &r_token) {
	static const char *lead_error = "Invalid UTF-16 sequence in string, unpaired lead surrogate";
	auto fail = [&](const String &p_message) {
		_set_error(p_message);
		r_token.type = TOKEN_ERROR;
		return ERR_PARSE_ERROR;
	};
	String str;
	char32_t lead = 0;
	while (true) {
		const char32_t ch = _read_char();
		if (ch == 0) {
			return fail("Unterminated String");
		}
		if (ch == p_quote) {
			if (lead != 0) {
				return fail(lead_error);
			}
			break;
		}
		if (ch != '\\') {
			if (lead != 0) {
				return fail(lead_error);
			}
			str += ch;
			continue;
		}
		const char32_t next = _read_char();
		if (next == 0) {
			return fail("Unterminated String");
		}
		char32_t code = 0;
		switch (next) {
			case 'b':
			case 't':
			case 'n':
			case 'f':
			case 'r': {
				if (lead != 0) {
					return fail(lead_error);
				}
				// The two tables run in step: 'n' is at index 2 in letters and controls[2] is 10,
				// the line feed. The search has no end test, so a letter added to the case labels
				// must be added to both tables.
				static const char32_t controls[] = { 8, 9, 10, 12, 13 };
				const char *letters = "btnfr";
				int i = 0;
				while (letters[i] != char(next)) {
					i++;
				}
				str += controls[i];
				continue;
			}
			case 'u':
			case 'U': {
				const int digits = next == 'u' ? 4 : 6;
				for (int j = 0; j < digits; j++) {
					const char32_t h = _read_char();
					if (h == 0) {
						return fail("Unterminated String");
					}
					if (!expression_is_hex_digit(h)) {
						return fail("Malformed hex constant in string");
					}
					code = (code << 4) | expression_hex_value(h);
				}
			} break;
			default:
				// Any other escaped character stands for itself, which covers the backslash and
				// both quotes; "\q" simply gives q.
				code = next;
				break;
		}
		// The mask drops the low ten bits, so this matches 0xdc00 to 0xdfff, the trail surrogates,
		// and the test below matches 0xd800 to 0xdbff, the leads.
		if ((code & 0xfffffc00) == 0xdc00) {
			if (lead == 0) {
				return fail("Invalid UTF-16 sequence in string, unpaired trail surrogate");
			}
			code = (lead << 10UL) + code - ((0xd800 << 10UL) + 0xdc00 - 0x10000);
			lead = 0;
		} else if ((code & 0xfffffc00) == 0xd800) {
			if (lead != 0) {
				return fail(lead_error);
			}
			// Nothing is appended yet: the trail half must come from the very next escape.
			lead = code;
			continue;
		} else if (lead != 0) {
			return fail(lead_error);
		}
		str += code;
	}
	r_token.type = TOKEN_CONSTANT;
	r_token.value = str;
	return OK;
}

// Collects the longest run of characters that fits one number format, then converts it in one go.
// p_first has been consumed already, and the character after it decides between the hex, binary
// and decimal states. The character that ends the number is put back for the next token.
Error Expression::_get_number_token(char32_t p_first, Token &r_token) {
	enum NumberState {
		NUMBER_INTEGER,
		NUMBER_HEX,
		NUMBER_BINARY,
		NUMBER_FRACTION,
		NUMBER_EXPONENT,
	};
	const char32_t n = expression_peek(expression_text, read_position);
	NumberState state = NUMBER_INTEGER;
	bool is_float = false;
	bool hex_flag = false;
	bool bin_flag = false;
	bool exp_sign = false;
	bool exp_digits = false;
	if (p_first == '0' && (n == 'x' || n == 'X')) {
		state = NUMBER_HEX;
	} else if (p_first == '0' && (n == 'b' || n == 'B')) {
		state = NUMBER_BINARY;
	} else if (p_first == '.') {
		state = NUMBER_FRACTION;
		is_float = true;
	}

	String text;
	text += p_first;
	while (true) {
		const char32_t c = _read_char();
		bool ends = false;
		switch (state) {
			case NUMBER_INTEGER:
				// A point or an exponent makes the value a float even when it is whole: "2." and
				// "2e3" are floats, "2" is an integer.
				if (c == '.') {
					state = NUMBER_FRACTION;
					is_float = true;
				} else if (c == 'e' || c == 'E') {
					state = NUMBER_EXPONENT;
					is_float = true;
				} else {
					ends = !is_digit(c);
				}
				break;
			case NUMBER_HEX:
				// The first turn only takes in the prefix letter that was peeked at above; the
				// digit test starts with the second turn. The binary case does the same with its
				// own letter.
				if (!hex_flag) {
					hex_flag = c == 'x' || c == 'X';
				} else {
					ends = !expression_is_hex_digit(c);
				}
				break;
			case NUMBER_BINARY:
				if (!bin_flag) {
					bin_flag = c == 'b' || c == 'B';
				} else {
					ends = c != '0' && c != '1';
				}
				break;
			case NUMBER_FRACTION:
				if (c == 'e' || c == 'E') {
					state = NUMBER_EXPONENT;
				} else {
					ends = !is_digit(c);
				}
				break;
			case NUMBER_EXPONENT:
				// One sign is allowed, and only before the exponent's digits. "1e+5" is a single
				// number, whereas "1e5+2" stops at the plus, which becomes the next token.
				if (is_digit(c)) {
					exp_digits = true;
				} else if ((c == '+' || c == '-') && !exp_sign && !exp_digits) {
					exp_sign = true;
				} else {
					ends = true;
				}
				break;
		}
		if (ends || c == 0) {
			// _read_char does not advance at the end of the text, so stepping back there would
			// make the last character be read twice.
			if (c != 0) {
				read_position--;
			}
			break;
		}
		text += c;
	}

	r_token.type = TOKEN_CONSTANT;
	if (is_float) {
		r_token.value = text.to_float();
	} else if (bin_flag) {
		r_token.value = text.bin_to_int();
	} else if (hex_flag) {
		r_token.value = text.hex_to_int();
	} else {
		r_token.value = text.to_int();
	}
	return OK;
}

// Words are matched in a fixed order: keywords and constants, then type names, then utility
// functions, then plain identifiers. An input whose name falls in an earlier group is therefore
// not reachable by that name, only by its number, as in "$0". The type starts as a constant, and
// the branches that are not constants overwrite it.
void Expression::_classify_word(const String &p_word, Token &r_token) {
	r_token.type = TOKEN_CONSTANT;
	if (p_word == "in") {
		r_token.type = TOKEN_OP_IN;
	} else if (p_word == "null") {
		r_token.value = Variant();
	} else if (p_word == "true") {
		r_token.value = true;
	} else if (p_word == "false") {
		r_token.value = false;
	} else if (p_word == "PI") {
		r_token.value = 3.141592653589793;
	} else if (p_word == "TAU") {
		r_token.value = 6.283185307179586;
	} else if (p_word == "INF") {
		r_token.value = double(INFINITY);
	} else if (p_word == "NAN") {
		r_token.value = double(NAN);
	} else if (p_word == "not") {
		r_token.type = TOKEN_OP_NOT;
	} else if (p_word == "or") {
		r_token.type = TOKEN_OP_OR;
	} else if (p_word == "and") {
		r_token.type = TOKEN_OP_AND;
	} else if (p_word == "self") {
		r_token.type = TOKEN_SELF;
	} else {
		const Variant::Type type = Variant::get_type_by_name(p_word);
		if (type != Variant::VARIANT_MAX) {
			r_token.type = TOKEN_TYPE_NAME;
			// A type name carries its enum number and not its text; _parse_operand casts it back
			// when it builds the constructor call.
			r_token.value = int64_t(type);
		} else if (Variant::has_utility_function(p_word)) {
			r_token.type = TOKEN_UTILITY_FUNCTION;
			r_token.value = p_word;
		} else {
			r_token.type = TOKEN_IDENTIFIER;
			r_token.value = p_word;
		}
	}
}

// ---- Syntax tree ----

template <typename T>
T *Expression::_alloc_node() {
	// Each node is put at the head of the ownership list as soon as it exists. The parse functions
	// can thus return nullptr midway without freeing anything: half-built nodes stay on the list
	// until _free_nodes.
	T *node = memnew(T);
	node->next = nodes;
	nodes = node;
	return node;
}

void Expression::_free_nodes() {
	// A loop, not a recursive destructor: a long chain costs no stack.
	while (nodes != nullptr) {
		ENode *node = nodes;
		// The link is read before the node that holds it is deleted.
		nodes = node->next;
		memdelete(node);
	}
	root = nullptr;
}

Expression::~Expression() {
	_free_nodes();
}

// ---- Parser ----

namespace {

// The parser's operator table: priority (lower binds tighter) and whether it is a prefix.
// -1 for an operator no token produces.
int expression_operator_priority(Variant::Operator p_op, bool &r_prefix) {
	// The result serves as a bit position in the 32-bit mask of _reduce, so a priority must stay
	// below 32. Power binds tighter than negation, so "-2 ** 2" is -(2 ** 2) = -4, and "not a ==
	// b" negates the whole comparison.
	r_prefix = false;
	switch (p_op) {
		case Variant::OP_POWER:
			return 0;
		case Variant::OP_BIT_NEGATE:
			r_prefix = true;
			return 1;
		case Variant::OP_NEGATE:
			r_prefix = true;
			return 2;
		case Variant::OP_MULTIPLY:
		case Variant::OP_DIVIDE:
		case Variant::OP_MODULE:
			return 3;
		case Variant::OP_ADD:
		case Variant::OP_SUBTRACT:
			return 4;
		case Variant::OP_SHIFT_LEFT:
		case Variant::OP_SHIFT_RIGHT:
			return 5;
		case Variant::OP_BIT_AND:
			return 6;
		case Variant::OP_BIT_XOR:
			return 7;
		case Variant::OP_BIT_OR:
			return 8;
		case Variant::OP_EQUAL:
		case Variant::OP_NOT_EQUAL:
		case Variant::OP_LESS:
		case Variant::OP_LESS_EQUAL:
		case Variant::OP_GREATER:
		case Variant::OP_GREATER_EQUAL:
			return 9;
		case Variant::OP_IN:
			return 11;
		case Variant::OP_NOT:
			r_prefix = true;
			return 12;
		case Variant::OP_AND:
			return 13;
		case Variant::OP_OR:
			return 14;
		default:
			return -1;
	}
}

// Operator tokens in kind order, from TOKEN_OP_IN to TOKEN_OP_BIT_INVERT.
const Variant::Operator expression_token_operators[] = {
	Variant::OP_IN,
	Variant::OP_EQUAL,
	Variant::OP_NOT_EQUAL,
	Variant::OP_LESS,
	Variant::OP_LESS_EQUAL,
	Variant::OP_GREATER,
	Variant::OP_GREATER_EQUAL,
	Variant::OP_AND,
	Variant::OP_OR,
	Variant::OP_NOT,
	Variant::OP_ADD,
	Variant::OP_SUBTRACT,
	Variant::OP_MULTIPLY,
	Variant::OP_DIVIDE,
	Variant::OP_MODULE,
	Variant::OP_POWER,
	Variant::OP_SHIFT_LEFT,
	Variant::OP_SHIFT_RIGHT,
	Variant::OP_BIT_AND,
	Variant::OP_BIT_OR,
	Variant::OP_BIT_XOR,
	Variant::OP_BIT_NEGATE,
};

} // namespace

// Reads items up to and including the closer; the caller has already consumed the opening bracket.
// An empty list is fine, and so is a trailing comma, because the closer is looked for again before
// each item. It can return true with an error set, as for "[1 2]", where the token after the
// misplaced 2 is the closer; _parse_suffixes then notices error_set.
bool Expression::_parse_list(Vector<ENode *> &r_items, TokenType p_closer, const char *p_message) {
	Token tk;
	while (true) {
		int32_t cofs = read_position;
		_get_token(tk);
		if (tk.type == p_closer) {
			return true;
		}
		read_position = cofs;
		ENode *item = _parse_expression();
		if (item == nullptr) {
			return false;
		}
		r_items.push_back(item);
		cofs = read_position;
		_get_token(tk);
		if (tk.type == p_closer) {
			// The closer is put back so that the test at the top of the loop is the one place that
			// consumes it.
			read_position = cofs;
		} else if (tk.type != TOKEN_COMMA) {
			// Every nested parse now fails at once, so the next turn ends the loop.
			_set_error(p_message);
		}
	}
}

// Parses one operand without prefix operators or suffixes, and returns nullptr after an error.
// Some branches return a node although an error was set on the way; _parse_suffixes, called
// straight after, catches that.
Expression::ENode *Expression::_parse_operand() {
	Token tk;
	_get_token(tk);
	if (error_set) {
		return nullptr;
	}
	switch (tk.type) {
		case TOKEN_CURLY_OPEN: {
			DictionaryNode *dn = _alloc_node<DictionaryNode>();
			while (true) {
				int32_t cofs = read_position;
				_get_token(tk);
				if (tk.type == TOKEN_CURLY_CLOSE) {
					break;
				}
				read_position = cofs;
				ENode *key = _parse_expression();
				if (key == nullptr) {
					return nullptr;
				}
				// Keys and values go alternately into one flat list, so {1: 2, 3: 4} is stored as
				// 1, 2, 3, 4. _execute steps through it in twos and depends on this order.
				dn->entries.push_back(key);
				_get_token(tk);
				if (tk.type != TOKEN_COLON) {
					_set_error("Expected ':'");
					return nullptr;
				}
				ENode *value = _parse_expression();
				if (value == nullptr) {
					return nullptr;
				}
				dn->entries.push_back(value);
				cofs = read_position;
				_get_token(tk);
				if (tk.type == TOKEN_CURLY_CLOSE) {
					read_position = cofs;
				} else if (tk.type != TOKEN_COMMA) {
					_set_error("Expected ',' or '}'");
				}
			}
			return dn;
		}
		case TOKEN_BRACKET_OPEN: {
			ArrayNode *an = _alloc_node<ArrayNode>();
			if (!_parse_list(an->elements, TOKEN_BRACKET_CLOSE, "Expected ',' or ']'")) {
				return nullptr;
			}
			return an;
		}
		case TOKEN_PAREN_OPEN: {
			ENode *inner = _parse_expression();
			if (error_set) {
				return nullptr;
			}
			_get_token(tk);
			if (tk.type != TOKEN_PAREN_CLOSE) {
				_set_error("Expected ')'");
				return nullptr;
			}
			return inner;
		}
		case TOKEN_IDENTIFIER: {
			const String word = tk.value;
			const int32_t cofs = read_position;
			_get_token(tk);
			// A call is recognised before the input names are searched, so "x(1)" calls the method
			// x on the base object even when an input is called x.
			if (tk.type == TOKEN_PAREN_OPEN) {
				CallNode *call = _alloc_node<CallNode>();
				call->base = _alloc_node<SelfNode>();
				call->method = word;
				if (!_parse_list(call->arguments, TOKEN_PAREN_CLOSE, "Expected ',' or ')'")) {
					return nullptr;
				}
				return call;
			}
			// The token after the word was only a look ahead; _parse_suffixes has to read it
			// again.
			read_position = cofs;
			// With duplicate input names the first one wins. A word that matches none becomes a
			// property of self, so a misspelt input name shows up at execution and not here.
			for (int i = 0; i < input_names.size(); i++) {
				if (input_names[i] == word) {
					InputNode *input = _alloc_node<InputNode>();
					input->index = i;
					return input;
				}
			}
			NamedIndexNode *index = _alloc_node<NamedIndexNode>();
			index->base = _alloc_node<SelfNode>();
			index->name = word;
			return index;
		}
		case TOKEN_UTILITY_FUNCTION: {
			const StringName name = String(tk.value);
			_get_token(tk);
			if (tk.type != TOKEN_PAREN_OPEN) {
				_set_error("Expected '('");
				return nullptr;
			}
			BuiltinFuncNode *func = _alloc_node<BuiltinFuncNode>();
			func->function = name;
			if (!_parse_list(func->arguments, TOKEN_PAREN_CLOSE, "Expected ',' or ')'")) {
				return nullptr;
			}
			const int expected = Variant::get_utility_function_argument_count(name);
			// A wrong argument count is caught at parse time where the function has a fixed one;
			// for variable-argument functions the call itself has to report it. The node is still
			// returned, and the error set here stops the parse in _parse_suffixes.
			if (!Variant::is_utility_function_vararg(name) && func->arguments.size() != expected) {
				_set_error("Builtin func '" + String(name) + "' expects " + itos(expected) + " argument(s).");
			}
			return func;
		}
		case TOKEN_SELF:
			return _alloc_node<SelfNode>();
		case TOKEN_CONSTANT: {
			ConstantNode *constant = _alloc_node<ConstantNode>();
			constant->value = tk.value;
			return constant;
		}
		case TOKEN_TYPE_NAME: {
			const Variant::Type type = Variant::Type(int64_t(tk.value));
			_get_token(tk);
			if (tk.type != TOKEN_PAREN_OPEN) {
				_set_error("Expected '('");
				return nullptr;
			}
			// The arguments are not compared with the type's constructors here; Variant::construct
			// reports a mismatch during execution.
			ConstructorNode *constructor = _alloc_node<ConstructorNode>();
			constructor->value_type = type;
			if (!_parse_list(constructor->arguments, TOKEN_PAREN_CLOSE, "Expected ',' or ')'")) {
				return nullptr;
			}
			return constructor;
		}
		case TOKEN_INPUT: {
			InputNode *input = _alloc_node<InputNode>();
			input->index = int32_t(int64_t(tk.value));
			return input;
		}
		default:
			_set_error("Expected expression.");
			return nullptr;
	}
}

// Wraps the operand in one node per suffix, from left to right, so each suffix applies to
// everything before it. In "a.b[0]" the index node has the named index "b" as its base, which in
// turn has a.
Expression::ENode *Expression::_parse_suffixes(ENode *p_operand) {
	Token tk;
	while (true) {
		int32_t cofs = read_position;
		_get_token(tk);
		if (error_set) {
			return nullptr;
		}
		if (tk.type == TOKEN_PERIOD) {
			_get_token(tk);
			// Utility function names are accepted too, since after a period the word can only mean
			// a member. Both token kinds carry the word itself as their value, which the name
			// below is taken from.
			if (tk.type != TOKEN_IDENTIFIER && tk.type != TOKEN_UTILITY_FUNCTION) {
				_set_error("Expected identifier after '.'");
				return nullptr;
			}
			const StringName name = String(tk.value);
			// From here on the restore point lies after the name, so a token that is not a
			// parenthesis is put back without losing the member just read.
			cofs = read_position;
			_get_token(tk);
			if (tk.type == TOKEN_PAREN_OPEN) {
				CallNode *call = _alloc_node<CallNode>();
				call->base = p_operand;
				call->method = name;
				if (!_parse_list(call->arguments, TOKEN_PAREN_CLOSE, "Expected ',' or ')'")) {
					return nullptr;
				}
				p_operand = call;
			} else {
				read_position = cofs;
				NamedIndexNode *index = _alloc_node<NamedIndexNode>();
				index->base = p_operand;
				index->name = name;
				p_operand = index;
			}
		} else if (tk.type == TOKEN_BRACKET_OPEN) {
			IndexNode *index = _alloc_node<IndexNode>();
			index->base = p_operand;
			index->index = _parse_expression();
			if (index->index == nullptr) {
				return nullptr;
			}
			_get_token(tk);
			if (tk.type != TOKEN_BRACKET_CLOSE) {
				_set_error("Expected ']' at end of index.");
				return nullptr;
			}
			p_operand = index;
		} else {
			read_position = cofs;
			return p_operand;
		}
	}
}

// Collects a flat list of operators and operands, leaving priorities to _reduce. "2 + -3 * 4"
// gives 2, +, -, 3, *, 4, which _reduce joins as 2 + ((-3) * 4) = -10. Brackets, arguments and
// indexes call back into this method, so each arrives as one finished operand. It stops at the
// first token that cannot continue the expression and leaves it for the caller.
Expression::ENode *Expression::_parse_expression() {
	// Bounds the recursion below: nested brackets would otherwise grow the stack with the text.
	struct DepthGuard {
		int &depth;
		explicit DepthGuard(int &p_depth) :
				depth(p_depth) { depth++; }
		// Being a destructor, this also runs on the many early returns, so the count stays equal
		// to the real recursion depth.
		~DepthGuard() { depth--; }
	} guard(parse_depth);
	if (parse_depth > MAX_NESTING) {
		_set_error("Expression is nested too deeply.");
		return nullptr;
	}

	Vector<PendingItem> items;
	Token tk;
	while (true) {
		// Prefix operators, then one operand with its suffixes.
		while (true) {
			const int32_t cofs = read_position;
			_get_token(tk);
			if (error_set) {
				return nullptr;
			}
			PendingItem prefix;
			prefix.is_operator = true;
			// A minus sign in this position is always a negation; the subtraction is met only
			// after an operand, at the end of the outer loop.
			if (tk.type == TOKEN_OP_SUB) {
				prefix.op = Variant::OP_NEGATE;
			} else if (tk.type == TOKEN_OP_NOT) {
				prefix.op = Variant::OP_NOT;
			} else if (tk.type == TOKEN_OP_BIT_INVERT) {
				prefix.op = Variant::OP_BIT_NEGATE;
			} else {
				read_position = cofs;
				break;
			}
			items.push_back(prefix);
		}
		ENode *operand = _parse_operand();
		if (operand == nullptr) {
			return nullptr;
		}
		operand = _parse_suffixes(operand);
		if (operand == nullptr) {
			return nullptr;
		}
		PendingItem item;
		item.node = operand;
		items.push_back(item);

		const int32_t cofs = read_position;
		_get_token(tk);
		if (error_set) {
			return nullptr;
		}
		// Relies on the operator tokens being contiguous in the enum. The table lookup below
		// relies on their order as well, so an operator added to one has to be added at the same
		// place in the other.
		if (tk.type < TOKEN_OP_IN || tk.type > TOKEN_OP_BIT_INVERT) {
			read_position = cofs;
			break;
		}
		PendingItem op;
		op.is_operator = true;
		op.op = expression_token_operators[tk.type - TOKEN_OP_IN];
		items.push_back(op);
	}

	return _reduce(items);
}

// Works on the list until one node is left. Each sweep copies items into out, joining the
// operators of its level on the way. For "8 - 3 - 2" the first minus turns the 8 in out into (8 -
// 3), and the second takes that as its left side, giving 3.
Expression::ENode *Expression::_reduce(Vector<PendingItem> &r_items) {
	// The operator that binds tightest first, the leftmost among equals. Reducing never adds an
	// operator, so one left-to-right sweep per priority level does the same in linear time per
	// level (a long chain of operators would otherwise take quadratic time).
	uint32_t levels = 0;
	for (const PendingItem &item : r_items) {
		if (item.is_operator) {
			bool prefix = false;
			const int priority = expression_operator_priority(item.op, prefix);
			if (priority < 0) {
				_set_error("Parser bug, invalid operator in expression: " + itos(item.op));
				return nullptr;
			}
			// One bit per priority present, so the loop below skips levels that do not occur and
			// ends after the last one that does.
			levels |= 1u << priority;
		}
	}
	Vector<PendingItem> out;
	for (int level = 0; levels != 0 && r_items.size() > 1; level++) {
		if (!(levels & (1u << level))) {
			continue;
		}
		levels &= ~(1u << level);
		out.clear();
		for (int i = 0; i < r_items.size();) {
			const PendingItem &item = r_items[i];
			bool prefix = false;
			if (!item.is_operator || expression_operator_priority(item.op, prefix) != level) {
				out.push_back(item);
				i++;
				continue;
			}
			if (prefix) {
				// Takes the whole run of prefix operators up to the next operand at once,
				// including those of other levels. Their level bits may remain set, but the later
				// sweeps then simply find nothing to join.
				int expr_pos = i;
				while (expr_pos < r_items.size() && r_items[expr_pos].is_operator) {
					expr_pos++;
				}
				if (expr_pos == r_items.size()) {
					_set_error("Unexpected end of expression...");
					return nullptr;
				}
				// The innermost operator first: "- ~x" is -(~x).
				ENode *operand = r_items[expr_pos].node;
				for (int j = expr_pos - 1; j >= i; j--) {
					OperatorNode *op = _alloc_node<OperatorNode>();
					op->op = r_items[j].op;
					op->operands[0] = operand;
					operand = op;
				}
				PendingItem reduced;
				reduced.node = operand;
				out.push_back(reduced);
				i = expr_pos + 1;
				continue;
			}
			// _parse_expression puts an operand before each infix operator and something after it,
			// so this guards that agreement between the two methods.
			if (out.is_empty() || i == r_items.size() - 1 || out[out.size() - 1].is_operator) {
				_set_error("Parser bug...");
				_err_print_error("_parse_expression", __FILE__, __LINE__, "Method/function failed. Returning: nullptr");
				return nullptr;
			}
			// Reached when the right side begins with a prefix operator that binds more loosely
			// than this one and so has not been joined yet. "2 * -3" passes because negation goes
			// first, while "2 ** -3" is refused.
			if (r_items[i + 1].is_operator) {
				_set_error("Unexpected two consecutive operators.");
				return nullptr;
			}
			OperatorNode *op = _alloc_node<OperatorNode>();
			op->op = item.op;
			op->operands[0] = out[out.size() - 1].node;
			op->operands[1] = r_items[i + 1].node;
			// The joined node takes the place of its left operand, which makes equal priorities
			// group to the left, power included: "2 ** 3 ** 2" is (2 ** 3) ** 2 = 64.
			out.write[out.size() - 1].node = op;
			i += 2;
		}
		r_items = out;
	}
	// Two operands can be left side by side: in "a not b" the prefix operator joins only b, and
	// nothing connects the result to a.
	if (r_items.size() > 1) {
		_set_error("Yet another parser bug....");
		_err_print_error("_parse_expression", __FILE__, __LINE__, "Method/function failed. Returning: nullptr");
		return nullptr;
	}
	return r_items[0].node;
}

// ---- Evaluation ----

bool Expression::_execute_arguments(const Array &p_inputs, Object *p_instance, const Vector<ENode *> &p_nodes, Vector<Variant> &r_values, Vector<const Variant *> &r_pointers, bool p_const_calls_only, String &r_error_str, int p_depth) {
	// Returns true on failure, as _execute does. The caller passes its own depth, and the step
	// down is added here. r_pointers points into r_values, so the caller must keep r_values alive
	// and unchanged for as long as it uses the pointers.
	r_values.resize(p_nodes.size());
	r_pointers.resize(p_nodes.size());
	for (int i = 0; i < p_nodes.size(); i++) {
		Variant value;
		if (_execute(p_inputs, p_instance, p_nodes[i], value, p_const_calls_only, r_error_str, p_depth + 1)) {
			return true;
		}
		r_values.write[i] = value;
	}
	// Addresses are taken in a second pass, once r_values has its final size and all its contents.
	for (int i = 0; i < p_nodes.size(); i++) {
		r_pointers.write[i] = &r_values[i];
	}
	return false;
}

// Evaluates one node into r_ret after evaluating its children. The result is inverted from what
// one might expect: true means failure, with the reason in r_error_str, and each level hands it
// straight up, so the first failure ends the whole run.
bool Expression::_execute(const Array &p_inputs, Object *p_instance, ENode *p_node, Variant &r_ret, bool p_const_calls_only, String &r_error_str, int p_depth) {
	// The parser's nesting limit does not cover this: a long chain such as "1 + 1 + 1" needs no
	// nested parsing, yet gives a tree one level deeper for each operator.
	if (p_depth > MAX_EVALUATION_DEPTH) {
		r_error_str = RTR("Expression is nested too deeply to evaluate.");
		return true;
	}
	switch (p_node->type) {
		case ENode::NODE_INPUT: {
			const InputNode *in = static_cast<const InputNode *>(p_node);
			// The first place where the index can be checked, since each run brings its own
			// inputs.
			if (in->index < 0 || in->index >= p_inputs.size()) {
				r_error_str = vformat(RTR("Invalid input %d (not passed) in expression"), in->index);
				return true;
			}
			r_ret = p_inputs[in->index];
		} break;
		case ENode::NODE_CONSTANT:
			r_ret = static_cast<const ConstantNode *>(p_node)->value;
			break;
		case ENode::NODE_SELF:
			if (p_instance == nullptr) {
				r_error_str = RTR("self can't be used because instance is null (not passed)");
				return true;
			}
			r_ret = p_instance;
			break;
		case ENode::NODE_OPERATOR: {
			const OperatorNode *op = static_cast<const OperatorNode *>(p_node);
			Variant a;
			if (_execute(p_inputs, p_instance, op->operands[0], a, p_const_calls_only, r_error_str, p_depth + 1)) {
				return true;
			}
			Variant b;
			// A prefix operator has no second operand, and b then stays an empty Variant. With two
			// operands both are evaluated before the operator is applied, so "and" and "or" do not
			// skip the right side.
			if (op->operands[1] != nullptr && _execute(p_inputs, p_instance, op->operands[1], b, p_const_calls_only, r_error_str, p_depth + 1)) {
				return true;
			}
			bool valid = true;
			Variant::evaluate(op->op, a, b, r_ret, valid);
			if (!valid) {
				r_error_str = vformat(RTR("Invalid operands to operator %s, %s and %s."), Variant::get_operator_name(op->op), Variant::get_type_name(a.get_type()), Variant::get_type_name(b.get_type()));
				return true;
			}
		} break;
		case ENode::NODE_INDEX: {
			const IndexNode *index = static_cast<const IndexNode *>(p_node);
			Variant base;
			if (_execute(p_inputs, p_instance, index->base, base, p_const_calls_only, r_error_str, p_depth + 1)) {
				return true;
			}
			Variant idx;
			if (_execute(p_inputs, p_instance, index->index, idx, p_const_calls_only, r_error_str, p_depth + 1)) {
				return true;
			}
			bool valid = false;
			r_ret = base.get(idx, &valid);
			if (!valid) {
				r_error_str = vformat(RTR("Invalid index of type %s for base type %s"), Variant::get_type_name(idx.get_type()), Variant::get_type_name(base.get_type()));
				return true;
			}
		} break;
		case ENode::NODE_NAMED_INDEX: {
			const NamedIndexNode *index = static_cast<const NamedIndexNode *>(p_node);
			Variant base;
			if (_execute(p_inputs, p_instance, index->base, base, p_const_calls_only, r_error_str, p_depth + 1)) {
				return true;
			}
			bool valid = false;
			r_ret = base.get_named(index->name, valid);
			if (!valid) {
				r_error_str = vformat(RTR("Invalid named index '%s' for base type %s"), String(index->name), Variant::get_type_name(base.get_type()));
				return true;
			}
		} break;
		case ENode::NODE_ARRAY: {
			const ArrayNode *array = static_cast<const ArrayNode *>(p_node);
			Array arr;
			arr.resize(array->elements.size());
			for (int i = 0; i < array->elements.size(); i++) {
				Variant value;
				if (_execute(p_inputs, p_instance, array->elements[i], value, p_const_calls_only, r_error_str, p_depth + 1)) {
					return true;
				}
				arr[i] = value;
			}
			r_ret = arr;
		} break;
		case ENode::NODE_DICTIONARY: {
			const DictionaryNode *dictionary = static_cast<const DictionaryNode *>(p_node);
			Dictionary d;
			// Walks the flat list in pairs, key first, as _parse_operand stored it.
			for (int i = 0; i + 1 < dictionary->entries.size(); i += 2) {
				Variant key;
				if (_execute(p_inputs, p_instance, dictionary->entries[i], key, p_const_calls_only, r_error_str, p_depth + 1)) {
					return true;
				}
				Variant value;
				if (_execute(p_inputs, p_instance, dictionary->entries[i + 1], value, p_const_calls_only, r_error_str, p_depth + 1)) {
					return true;
				}
				d[key] = value;
			}
			r_ret = d;
		} break;
		case ENode::NODE_CONSTRUCTOR: {
			const ConstructorNode *constructor = static_cast<const ConstructorNode *>(p_node);
			Vector<Variant> values;
			Vector<const Variant *> pointers;
			if (_execute_arguments(p_inputs, p_instance, constructor->arguments, values, pointers, p_const_calls_only, r_error_str, p_depth)) {
				return true;
			}
			Callable::CallError ce;
			Variant::construct(constructor->value_type, r_ret, expression_argument_pointers(pointers), pointers.size(), ce);
			if (ce.error != Callable::CallError::CALL_OK) {
				r_error_str = vformat(RTR("Invalid arguments to construct '%s'"), Variant::get_type_name(constructor->value_type));
				return true;
			}
		} break;
		case ENode::NODE_BUILTIN_FUNC: {
			const BuiltinFuncNode *func = static_cast<const BuiltinFuncNode *>(p_node);
			Vector<Variant> values;
			Vector<const Variant *> pointers;
			if (_execute_arguments(p_inputs, p_instance, func->arguments, values, pointers, p_const_calls_only, r_error_str, p_depth)) {
				return true;
			}
			// Gives a function that writes no result a defined one, the empty Variant.
			r_ret = Variant();
			Callable::CallError ce;
			Variant::call_utility_function(func->function, &r_ret, expression_argument_pointers(pointers), pointers.size(), ce);
			if (ce.error != Callable::CallError::CALL_OK) {
				r_error_str = "Builtin call failed: " + Variant::get_call_error_text(func->function, expression_argument_pointers(pointers), pointers.size(), ce);
				return true;
			}
		} break;
		case ENode::NODE_CALL: {
			const CallNode *call = static_cast<const CallNode *>(p_node);
			Variant base;
			if (_execute(p_inputs, p_instance, call->base, base, p_const_calls_only, r_error_str, p_depth + 1)) {
				return true;
			}
			Vector<Variant> values;
			Vector<const Variant *> pointers;
			if (_execute_arguments(p_inputs, p_instance, call->arguments, values, pointers, p_const_calls_only, r_error_str, p_depth)) {
				return true;
			}
			Callable::CallError ce;
			// The flag comes from execute and is handed down through every recursive call, so it
			// governs calls nested in arguments and bases as well.
			if (p_const_calls_only) {
				base.call_const(call->method, expression_argument_pointers(pointers), pointers.size(), r_ret, ce);
			} else {
				base.callp(call->method, expression_argument_pointers(pointers), pointers.size(), r_ret, ce);
			}
			if (ce.error != Callable::CallError::CALL_OK) {
				r_error_str = vformat(RTR("On call to '%s':"), String(call->method));
				return true;
			}
		} break;
	}
	return false;
}

// ---- Entry points ----

Error Expression::parse(const String &p_expression, const Vector<String> &p_input_names) {
	// Resets everything an earlier parse left behind, which is what lets one object be used for
	// many expressions. The names and the text are kept as members because the parser methods read
	// them from there.
	_free_nodes();
	error_text = String();
	error_set = false;
	read_position = 0;
	parse_depth = 0;
	input_names = p_input_names;
	expression_text = p_expression;

	root = _parse_expression();
	if (error_set) {
		// Drops the partly built tree and leaves root null. error_set stays set, so execute
		// refuses to run, and error_text keeps the reason for get_error_text.
		_free_nodes();
		return ERR_INVALID_PARAMETER;
	}
	return OK;
}

Variant Expression::execute(const Array &p_inputs, Object *p_base, bool p_show_error, bool p_const_calls_only) {
	FAIL_IF_V_MSG(error_set, Variant(), "There was previously a parse error: " + error_text + ".");

	execution_failed = false;
	Variant output;
	String error_txt;
	if (_execute(p_inputs, p_base, root, output, p_const_calls_only, error_txt, 0)) {
		// error_set is left alone, because the tree itself is still good: the next call may
		// succeed with other inputs or another base. With p_show_error off, the caller learns of
		// the failure only through has_execute_failed and get_error_text.
		execution_failed = true;
		error_text = error_txt;
		FAIL_IF_V_MSG(p_show_error, Variant(), error_text);
	}
	return output;
}

bool Expression::has_execute_failed() const {
	// Refers to the last run that got past the parse check in execute; a refused run leaves the
	// flag as it was.
	return execution_failed;
}

String Expression::get_error_text() const {
	return error_text;
}

void Expression::_bind_methods() {
	ClassDB::bind_method("parse", &Expression::parse, DEFVAL(Vector<String>()));
	// The defaults cover all four parameters, so a script can call execute with no arguments: no
	// inputs, no base object, errors shown, and calls not limited to const ones.
	ClassDB::bind_method("execute", &Expression::execute, DEFVAL(Array()), DEFVAL(Variant()), DEFVAL(true), DEFVAL(false));
	ClassDB::bind_method("has_execute_failed", &Expression::has_execute_failed);
	ClassDB::bind_method("get_error_text", &Expression::get_error_text);
}
