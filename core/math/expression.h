#pragma once

// Expression: a one-line expression over Variant values ("sqrt(x * x + y * y) * 2.0"), parsed
// once into a tree and executed any number of times with input values and an optional base
// object whose properties and methods bare names reach. One instance is used by one thread at a
// time; instances are independent.
//
//   Ref<Expression> e;
//   e.instantiate();
//   if (e->parse("a + b * 2", { "a", "b" }) == OK) {
//       Variant v = e->execute({ 1, 3 });          // 7
//   }
//
// Unlike a general parser, nesting is bounded (MAX_NESTING brackets, MAX_EVALUATION_DEPTH
// nodes deep), so hostile text fails with a message instead of exhausting the stack.

#include "core/object/ref_counted.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"

class Expression : public RefCounted {
	NMCLASS(Expression, RefCounted);

public:
	/// Deepest nesting of brackets, parentheses, braces and argument lists a parse accepts.
	static constexpr int MAX_NESTING = 128;
	/// Deepest tree an evaluation walks (long operator and member chains nest too).
	static constexpr int MAX_EVALUATION_DEPTH = 256;

	/// OK, or ERR_INVALID_PARAMETER with the message in `get_error_text`. Prints nothing.
	Error parse(const String &p_expression, const Vector<String> &p_input_names = Vector<String>());
	/// The value of the parsed expression; nil and a report when the last parse failed, or when
	/// evaluation fails and `p_show_error` is set.
	Variant execute(const Array &p_inputs = Array(), Object *p_base = nullptr, bool p_show_error = true, bool p_const_calls_only = false);
	bool has_execute_failed() const;
	String get_error_text() const;

	Expression() = default;
	~Expression() override;

protected:
	static void _bind_methods();

public:
	enum TokenType {
		TOKEN_CURLY_OPEN,
		TOKEN_CURLY_CLOSE,
		TOKEN_BRACKET_OPEN,
		TOKEN_BRACKET_CLOSE,
		TOKEN_PAREN_OPEN,
		TOKEN_PAREN_CLOSE,
		TOKEN_IDENTIFIER,
		TOKEN_UTILITY_FUNCTION,
		TOKEN_SELF,
		TOKEN_CONSTANT,
		TOKEN_TYPE_NAME,
		TOKEN_COLON,
		TOKEN_COMMA,
		TOKEN_PERIOD,
		TOKEN_OP_IN,
		TOKEN_OP_EQUAL,
		TOKEN_OP_NOT_EQUAL,
		TOKEN_OP_LESS,
		TOKEN_OP_LESS_EQUAL,
		TOKEN_OP_GREATER,
		TOKEN_OP_GREATER_EQUAL,
		TOKEN_OP_AND,
		TOKEN_OP_OR,
		TOKEN_OP_NOT,
		TOKEN_OP_ADD,
		TOKEN_OP_SUB,
		TOKEN_OP_MUL,
		TOKEN_OP_DIV,
		TOKEN_OP_MOD,
		TOKEN_OP_POW,
		TOKEN_OP_SHIFT_LEFT,
		TOKEN_OP_SHIFT_RIGHT,
		TOKEN_OP_BIT_AND,
		TOKEN_OP_BIT_OR,
		TOKEN_OP_BIT_XOR,
		TOKEN_OP_BIT_INVERT,
		TOKEN_INPUT,
		TOKEN_EOF,
		TOKEN_ERROR,
		TOKEN_MAX,
	};

	struct Token {
		TokenType type = TOKEN_EOF;
		Variant value;
	};

	struct ENode {
		enum Type {
			NODE_INPUT,
			NODE_CONSTANT,
			NODE_SELF,
			NODE_OPERATOR,
			NODE_INDEX,
			NODE_NAMED_INDEX,
			NODE_ARRAY,
			NODE_DICTIONARY,
			NODE_CONSTRUCTOR,
			NODE_BUILTIN_FUNC,
			NODE_CALL,
		};

		/// The node created just before this one. The owning chain is freed by the Expression
		/// in a loop, never through this destructor, so its length costs no stack.
		ENode *next = nullptr;
		Type type = NODE_INPUT;

		virtual ~ENode() = default;
	};

	struct InputNode : public ENode {
		int32_t index = 0;
		InputNode() { type = NODE_INPUT; }
	};
	struct ConstantNode : public ENode {
		Variant value;
		ConstantNode() { type = NODE_CONSTANT; }
	};
	struct SelfNode : public ENode {
		SelfNode() { type = NODE_SELF; }
	};
	struct OperatorNode : public ENode {
		Variant::Operator op = Variant::OP_ADD;
		ENode *operands[2] = { nullptr, nullptr };
		OperatorNode() { type = NODE_OPERATOR; }
	};
	struct IndexNode : public ENode {
		ENode *base = nullptr;
		ENode *index = nullptr;
		IndexNode() { type = NODE_INDEX; }
	};
	struct NamedIndexNode : public ENode {
		ENode *base = nullptr;
		StringName name;
		NamedIndexNode() { type = NODE_NAMED_INDEX; }
	};
	struct ArrayNode : public ENode {
		Vector<ENode *> elements;
		ArrayNode() { type = NODE_ARRAY; }
	};
	struct DictionaryNode : public ENode {
		Vector<ENode *> entries; // Key, value, key, value...
		DictionaryNode() { type = NODE_DICTIONARY; }
	};
	struct ConstructorNode : public ENode {
		Variant::Type value_type = Variant::NIL;
		Vector<ENode *> arguments;
		ConstructorNode() { type = NODE_CONSTRUCTOR; }
	};
	struct BuiltinFuncNode : public ENode {
		StringName function;
		Vector<ENode *> arguments;
		BuiltinFuncNode() { type = NODE_BUILTIN_FUNC; }
	};
	struct CallNode : public ENode {
		ENode *base = nullptr;
		StringName method;
		Vector<ENode *> arguments;
		CallNode() { type = NODE_CALL; }
	};

private:
	String expression_text;
	int32_t read_position = 0;
	String error_text;
	bool error_set = true;
	bool execution_failed = false;
	ENode *root = nullptr;
	ENode *nodes = nullptr;
	Vector<String> input_names;
	int parse_depth = 0;

	void _set_error(const String &p_error);
	char32_t _read_char();
	Error _get_token(Token &r_token);
	Error _get_string_token(char32_t p_quote, Token &r_token);
	Error _get_number_token(char32_t p_first, Token &r_token);
	void _classify_word(const String &p_word, Token &r_token);

	template <typename T>
	T *_alloc_node();
	void _free_nodes();

	struct PendingItem {
		bool is_operator = false;
		Variant::Operator op = Variant::OP_ADD;
		ENode *node = nullptr;
	};

	ENode *_parse_expression();
	ENode *_parse_operand();
	ENode *_parse_suffixes(ENode *p_operand);
	bool _parse_list(Vector<ENode *> &r_items, TokenType p_closer, const char *p_message);
	ENode *_reduce(Vector<PendingItem> &r_items);

	bool _execute(const Array &p_inputs, Object *p_instance, ENode *p_node, Variant &r_ret, bool p_const_calls_only, String &r_error_str, int p_depth);
	bool _execute_arguments(const Array &p_inputs, Object *p_instance, const Vector<ENode *> &p_nodes, Vector<Variant> &r_values, Vector<const Variant *> &r_pointers, bool p_const_calls_only, String &r_error_str, int p_depth);
};
