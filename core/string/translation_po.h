#pragma once

// TranslationPO: the catalogue a gettext PO file becomes. Messages are kept per context, each
// with all its plural forms; the form for a count comes from the header's plural rule, whose
// ternary chain is split once into a tree of tests that the expression evaluator runs with the
// single input "n" (nothing else is reachable: a rule naming anything else fails and selects
// form 0). Singular lookups only read; plural lookups write the evaluator and a one-entry
// cache, so two plural lookups on one catalogue must not run at once.

#include "core/math/expression.h"
#include "core/string/translation.h"

class TranslationPO : public Translation {
	NMCLASS(TranslationPO, Translation);

public:
	/// One test of a plural rule: a condition with the tests for true and false (a leaf has
	/// neither and yields its own value).
	class EQNode : public RefCounted {
	public:
		String condition;
		// The condition parsed once, when the rule is set (null when it is not allowed).
		Ref<Expression> parsed;
		Error parse_error = OK;
		String parse_error_text;
		Ref<EQNode> when_true;
		Ref<EQNode> when_false;
	};

	/// Reads "nplurals=N; plural=EXPR;" from a header line and builds the rule's tests.
	void set_plural_rule(const String &p_plural_rule);
	int get_plural_forms() const { return plural_forms; }
	String get_plural_rule() const { return plural_rule; }

	void add_message(const StringName &p_src_text, const StringName &p_xlated_text, const StringName &p_context = StringName()) override;
	/// Needs exactly `get_plural_forms()` texts.
	void add_plural_message(const StringName &p_src_text, const Vector<String> &p_plural_xlated_texts, const StringName &p_context = StringName()) override;
	StringName get_message(const StringName &p_src_text, const StringName &p_context = StringName()) const override;
	StringName get_plural_message(const StringName &p_src_text, const StringName &p_plural_text, int p_n, const StringName &p_context = StringName()) const override;
	void erase_message(const StringName &p_src_text, const StringName &p_context = StringName()) override;
	/// Sources of the empty context only.
	void get_message_list(List<StringName> *r_messages) const override;
	/// Sources of every context.
	int get_message_count() const override;
	Vector<String> get_translated_message_list() const override;

	Dictionary _get_messages() const override;
	void _set_messages(const Dictionary &p_messages) override;

	/// The form index the rule gives for a count (0 without a rule or when a test fails).
	int get_plural_index(int p_n) const;

protected:
	static void _bind_methods();

private:
	// Deeper chains of tests than this are kept whole in one test, which then fails to parse.
	static constexpr int MAX_PLURAL_TEST_DEPTH = 64;

	HashMap<StringName, HashMap<StringName, Vector<StringName>>> translation_map;
	int plural_forms = 0;
	String plural_rule;
	Ref<EQNode> plural_tests;
	mutable Array plural_inputs;
	mutable StringName cached_plural_source;
	mutable StringName cached_plural_context;
	mutable int cached_plural_count = -1;
	mutable int cached_plural_index = 0;

	void _cache_plural_tests(const String &p_plural_rule, Ref<EQNode> &r_node, int p_depth = 0);
	void _parse_plural_test(EQNode *p_node) const;
	int _eq_test(const Ref<EQNode> &p_node, const Variant &p_result) const;
	void _forget_cached_plural() const;
};
