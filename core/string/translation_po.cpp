/*
 * Parses a gettext plural rule into a tree of tests, stores translated texts by context and source
 * text, and answers singular and plural lookups from that store. set_plural_rule has to run before
 * add_plural_message, which checks its texts against the declared number of forms. A plural lookup
 * puts the count into plural_inputs, walks the tree to a form index and remembers that index for
 * the next identical question. A remembered index is used without a new range check, so each
 * method that changes the rule or the texts calls _forget_cached_plural.
 */
#include "core/string/translation_po.h"

#include "core/errors/error_macros.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/property_info.h"
#include "core/string/char_utils.h"

namespace {

// A plural rule comes from a file: it may name the count "n" and use integers, parentheses and
// operators, nothing else (no functions, constants, types or members of anything).
bool is_plural_condition_confined_to_n(const String &p_condition) {
	// The letter n passes only as a whole word, so "n%10==1" is accepted while "nn", "n2" and "2n"
	// are refused. A dot, comma, quote or bracket falls to the default case, which rules out
	// member access and calls with several arguments. An empty condition passes and is left to the
	// parser.
	const int length = p_condition.length();
	for (int i = 0; i < length; i++) {
		const char32_t c = p_condition[i];
		if (is_ascii_alphabet_char(c) || c == '_') {
			const bool starts_word = i == 0 || !(is_ascii_alphanumeric_char(p_condition[i - 1]) || p_condition[i - 1] == '_');
			const bool ends_word = i + 1 == length || !(is_ascii_alphanumeric_char(p_condition[i + 1]) || p_condition[i + 1] == '_');
			if (c != 'n' || !starts_word || !ends_word) {
				return false;
			}
			continue;
		}
		if (is_digit(c) || c == ' ' || c == '\t') {
			continue;
		}
		switch (c) {
			case '(':
			case ')':
			case '=':
			case '!':
			case '<':
			case '>':
			case '&':
			case '|':
			case '%':
			case '+':
			case '-':
			case '*':
			case '/':
				continue;
			default:
				return false;
		}
	}
	return true;
}

// Position of the first p_char outside parentheses; a "(" hides everything up to the next ")".
int find_plural_separator(const String &p_rule, char32_t p_char) {
	// In "(n>1?1:0)" both separators are hidden and the result is -1, which is why
	// _cache_plural_tests takes off an enclosing pair of parentheses before it searches.
	bool inside = false;
	for (int i = 0; i < p_rule.length(); i++) {
		const char32_t c = p_rule[i];
		if (inside) {
			inside = c != ')';
		} else if (c == '(') {
			inside = true;
		} else if (c == p_char) {
			return i;
		}
	}
	return -1;
}

} // namespace

// A count of -1 can never match, because get_plural_message rejects negative counts before it
// looks at the cache.
void TranslationPO::_forget_cached_plural() const {
	cached_plural_source = StringName();
	cached_plural_context = StringName();
	cached_plural_count = -1;
	cached_plural_index = 0;
}

// ---- Plural rule ----

void TranslationPO::set_plural_rule(const String &p_plural_rule) {
	// For "nplurals=2; plural=(n != 1);" the first "=" is at 8 and the first ";" at 10, so one
	// character, "2", is read as the number of forms. The expression then runs from just after the
	// next "=" to the last ";", giving "(n != 1)".
	const int first_semi_col = p_plural_rule.find(";");
	const int first_equal = p_plural_rule.find("=");
	plural_forms = p_plural_rule.substr(first_equal + 1, first_semi_col - first_equal - 1).to_int();

	const int expression_start = p_plural_rule.find("=", first_semi_col) + 1;
	const int second_semi_col = p_plural_rule.rfind(";");
	plural_rule = p_plural_rule.substr(expression_start, second_semi_col - expression_start).strip_edges();

	// A fresh root drops the tree of an earlier rule. Texts already stored stay as they are, so
	// their number of forms may differ from the new plural_forms.
	plural_tests.instantiate();
	_cache_plural_tests(plural_rule, plural_tests);
	_forget_cached_plural();
}

// Splits at the first "?" and ":" and recurses into both branches. "n==1 ? 0 : n==2 ? 1 : 2"
// becomes the test "n==1" with the leaf "0" for true and, for false, the test "n==2" with the
// leaves "1" and "2".
void TranslationPO::_cache_plural_tests(const String &p_plural_rule, Ref<EQNode> &r_node, int p_depth) {
	String rule = p_plural_rule;
	if (rule.begins_with("(") && rule.ends_with(")")) {
		// The first and last characters may belong to different pairs. In "(n==1)||(n==2)" the
		// depth falls to -1 at the first ")", the loop stops and the text is kept whole; "(n !=
		// 1)" ends at depth 0 and loses its outer pair.
		int depth = 0;
		if (rule.length() >= 3) {
			for (int i = 1; i < rule.length() - 1 && depth >= 0; i++) {
				if (rule[i] == '(') {
					depth++;
				} else if (rule[i] == ')') {
					depth--;
				}
			}
		}
		if (depth == 0) {
			rule = rule.substr(1, rule.length() - 2);
		}
	}

	const int q = rule.is_empty() ? -1 : find_plural_separator(rule, '?');
	const int c = rule.is_empty() ? -1 : find_plural_separator(rule, ':');
	// A "?" without a later ":" at its level has no branches; so has a chain nested too deep.
	// Kept whole, the test fails to parse and selects form 0.
	if (q < 0 || c < q || p_depth >= MAX_PLURAL_TEST_DEPTH) {
		r_node->condition = rule.strip_edges();
		_parse_plural_test(r_node.ptr());
		return;
	}
	r_node->condition = rule.substr(0, q).strip_edges();
	_parse_plural_test(r_node.ptr());
	r_node->when_true.instantiate();
	_cache_plural_tests(rule.substr(q + 1, c - q - 1).strip_edges(), r_node->when_true, p_depth + 1);
	r_node->when_false.instantiate();
	_cache_plural_tests(rule.substr(c + 1).strip_edges(), r_node->when_false, p_depth + 1);
}

// Each test is parsed once, here; a lookup only executes it (and reports a failed parse).
void TranslationPO::_parse_plural_test(EQNode *p_node) const {
	// A refused condition leaves `parsed` null, so the error stored here is what keeps _eq_test
	// from using it.
	if (!is_plural_condition_confined_to_n(p_node->condition)) {
		p_node->parse_error = ERR_INVALID_PARAMETER;
		p_node->parse_error_text = "Only the count \"n\", integers and operators are allowed.";
		return;
	}
	p_node->parsed.instantiate();
	p_node->parse_error = p_node->parsed->parse(p_node->condition, Vector<String>({ "n" }));
	p_node->parse_error_text = p_node->parsed->get_error_text();
}

// Walks down until a branch is null and returns the value of the last test. With "n==1 ? 0 : 1"
// and a count of 5, the test is false, the leaf "1" yields 1, and its missing true branch returns
// that 1. A bare "n != 1" works the same way, its true or false becoming form 1 or 0.
int TranslationPO::_eq_test(const Ref<EQNode> &p_node, const Variant &p_result) const {
	if (p_node.is_null()) {
		return p_result;
	}
	const Error err = p_node->parse_error;
	FAIL_IF_V_MSG(err != OK, 0, vformat("Cannot parse expression \"%s\". Error: %s", p_node->condition, p_node->parse_error_text));

	Expression *expr = p_node->parsed.ptr();
	const Variant result = expr->execute(plural_inputs, nullptr, true, false);
	FAIL_IF_V_MSG(expr->has_execute_failed(), 0, vformat("Cannot evaluate expression \"%s\".", p_node->condition));

	if (bool(result)) {
		return _eq_test(p_node->when_true, result);
	}
	return _eq_test(p_node->when_false, result);
}

int TranslationPO::get_plural_index(int p_n) const {
	if (plural_tests.is_null()) {
		return 0;
	}
	// The single input must stand at position 0, matching the one-name list { "n" } given to the
	// parser. The array is a shared member, cleared so that the previous count does not stay in
	// front.
	plural_inputs.clear();
	plural_inputs.push_back(p_n);
	return _eq_test(plural_tests, 0);
}

// ---- Messages ----

void TranslationPO::add_message(const StringName &p_src_text, const StringName &p_xlated_text, const StringName &p_context) {
	HashMap<StringName, Vector<StringName>> &map_id_str = translation_map[p_context];
	if (Vector<StringName> *forms = map_id_str.getptr(p_src_text)) {
		PRINT_WARNING(vformat("Double translations for \"%s\" under the same context \"%s\" for locale \"%s\".\nThere should only be one unique translation for a given string under the same context.", String(p_src_text), String(p_context), get_locale()));
		// Only form 0 is replaced; further plural forms stored for the same source text are kept.
		forms->set(0, p_xlated_text);
	} else {
		Vector<StringName> forms_new;
		forms_new.push_back(p_xlated_text);
		map_id_str.insert(p_src_text, forms_new);
	}
	_forget_cached_plural();
}

void TranslationPO::add_plural_message(const StringName &p_src_text, const Vector<String> &p_plural_xlated_texts, const StringName &p_context) {
	// plural_forms is 0 until a rule is set, so before that a non-empty list is refused.
	FAIL_IF_MSG(p_plural_xlated_texts.size() != plural_forms, vformat("Trying to add plural texts that don't match the required number of plural forms for locale \"%s\".", get_locale()));

	HashMap<StringName, Vector<StringName>> &map_id_str = translation_map[p_context];
	if (map_id_str.has(p_src_text)) {
		PRINT_WARNING(vformat("Double translations for \"%s\" under the same context \"%s\" for locale %s.\nThere should only be one unique translation for a given string under the same context.", String(p_src_text), String(p_context), get_locale()));
	}
	Vector<StringName> forms;
	for (const String &text : p_plural_xlated_texts) {
		forms.push_back(StringName(text));
	}
	// Unlike add_message, a duplicate here replaces the whole list of forms.
	map_id_str[p_src_text] = forms;
	_forget_cached_plural();
}

// Returns form 0, also for entries added with plurals. An empty name tells the caller that this
// context has no such source text.
StringName TranslationPO::get_message(const StringName &p_src_text, const StringName &p_context) const {
	const HashMap<StringName, Vector<StringName>> *group = translation_map.getptr(p_context);
	if (!group || !group->has(p_src_text)) {
		return StringName();
	}
	FAIL_IF_V_MSG(translation_map[p_context][p_src_text].is_empty(), StringName(), vformat("Source text \"%s\" is registered but doesn't have a translation. Please report this bug.", String(p_src_text)));
	return (*group)[p_src_text][0];
}

StringName TranslationPO::get_plural_message(const StringName &p_src_text, const StringName &p_plural_text, int p_n, const StringName &p_context) const {
	(void)p_plural_text;
	FAIL_IF_V_MSG(p_n < 0, StringName(), "N passed into translation to get a plural message should not be negative. For negative numbers, use singular translation please. Search \"gettext PO Plural Forms\" online for the documentation on translating negative numbers.");

	const HashMap<StringName, Vector<StringName>> *group = translation_map.getptr(p_context);
	if (!group || !group->has(p_src_text)) {
		return StringName();
	}
	const Vector<StringName> &forms = (*group)[p_src_text];
	// A hit skips the rule and the range check. That holds because an index is cached only after
	// passing the check for this very source and context, and the cache is dropped whenever texts
	// or rule change.
	if (p_n == cached_plural_count && p_context == cached_plural_context && p_src_text == cached_plural_source) {
		return forms[cached_plural_index];
	}
	FAIL_IF_V_MSG(translation_map[p_context][p_src_text].is_empty(), StringName(), vformat("Source text \"%s\" is registered but doesn't have a translation. Please report this bug.", String(p_src_text)));

	const int plural_index = get_plural_index(p_n);
	// The rule is free to yield a number beyond the stored forms: index 2 needs at least three of
	// them. A failure returns before the cache is written, so a bad index is never remembered.
	FAIL_IF_V_MSG(plural_index < 0 || translation_map[p_context][p_src_text].size() < plural_index + 1, StringName(), "Plural index returned or number of plural translations is not valid. Please report this bug.");

	cached_plural_source = p_src_text;
	cached_plural_context = p_context;
	cached_plural_count = p_n;
	cached_plural_index = plural_index;
	return forms[plural_index];
}

void TranslationPO::erase_message(const StringName &p_src_text, const StringName &p_context) {
	if (HashMap<StringName, Vector<StringName>> *group = translation_map.getptr(p_context)) {
		// The context's group stays in the map even when its last message goes; get_message_count
		// then adds 0 for it.
		group->erase(p_src_text);
	}
	_forget_cached_plural();
}

void TranslationPO::get_message_list(List<StringName> *r_messages) const {
	if (const HashMap<StringName, Vector<StringName>> *group = translation_map.getptr(StringName())) {
		for (const auto &E : *group) {
			r_messages->push_back(E.key);
		}
	}
}

int TranslationPO::get_message_count() const {
	int count = 0;
	for (const auto &E : translation_map) {
		count += E.value.size();
	}
	return count;
}

// Flattens the empty context: a source with three plural forms contributes three entries, without
// its source text.
Vector<String> TranslationPO::get_translated_message_list() const {
	Vector<String> out;
	if (const HashMap<StringName, Vector<StringName>> *group = translation_map.getptr(StringName())) {
		for (const auto &E : *group) {
			for (const StringName &form : E.value) {
				out.push_back(form);
			}
		}
	}
	return out;
}

// Builds context -> source text -> array of forms, the same nesting that _set_messages reads back.
Dictionary TranslationPO::_get_messages() const {
	Dictionary out;
	for (const auto &context : translation_map) {
		Dictionary group;
		for (const auto &source : context.value) {
			PackedStringArray forms;
			for (const StringName &form : source.value) {
				forms.push_back(form);
			}
			group[source.key] = forms;
		}
		out[context.key] = group;
	}
	return out;
}

void TranslationPO::_set_messages(const Dictionary &p_messages) {
	for (const auto &context : p_messages) {
		const Dictionary group_in = context.value;
		HashMap<StringName, Vector<StringName>> group;
		for (const auto &source : group_in) {
			const PackedStringArray forms_in = source.value;
			Vector<StringName> forms;
			for (const String &form : forms_in) {
				forms.push_back(StringName(form));
			}
			group.insert(source.key, forms);
		}
		// Replaces a context as a whole, while contexts absent from the dictionary keep their
		// messages. The number of forms is not compared with plural_forms here; get_plural_message
		// tests its index against the stored list instead.
		translation_map[context.key] = group;
	}
	_forget_cached_plural();
}

void TranslationPO::_bind_methods() {
	ClassDB::bind_method("get_plural_forms", &TranslationPO::get_plural_forms);
	ClassDB::bind_method("get_plural_rule", &TranslationPO::get_plural_rule);
}
