// expr_parser.cpp: the recursive descent parser.
#include "expr_parser.h"

#include "expr_builtins.h"
#include "expr_lexer.h"
#include "fault.h"

namespace qv {
namespace {

// Names that agree in their first ten characters are one name here: CUSTOMER_NAME and CUSTOMER_NO
// both become CUSTOMER_N.
constexpr std::size_t kSignificant = 10;

// Only ASCII a to z change, whatever the locale; other bytes pass through as they are.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string name_of(std::string_view s) { return upper(s.substr(0, kSignificant)); }

// Each grammar level is a method that calls the next tighter one for its operands, with one token
// of lookahead in tok_. A method starts with tok_ on the first token of its construct and returns
// with tok_ on the first token after it, which the caller then tests.
class Parser {
 public:
  Parser(std::string_view text, DataContext& data, const FunctionRegistry* functions)
      : lexer_(text), data_(data), functions_(functions) {
    // Loads the first token, which whole() and every method below expect to find in tok_.
    advance();
  }

  NodePtr whole() {
    if (tok_.kind == Tok::End) throw Fault(FaultKind::Syntax, "Empty expression");
    NodePtr n = or_expr();
    // A complete expression followed by anything else, as in 1 2, faults at the first token left
    // over.
    if (tok_.kind != Tok::End) syntax_error(tok_.pos);
    return n;
  }

 private:
  // Holds one nesting level for as long as the enclosing method runs, on normal return and on a
  // fault alike. The 100th level is accepted, the 101st faults.
  struct Nest {
    explicit Nest(Parser& p) : p_(p) {
      if (++p_.nesting_ > kMaxNesting) throw Fault("Expression too complex");
    }
    ~Nest() { --p_.nesting_; }
    Parser& p_;
  };

  void advance() { tok_ = lexer_.next(); }
  bool accept(Tok k) {
    if (tok_.kind != k) return false;
    advance();
    return true;
  }
  void expect(Tok k) {
    if (!accept(k)) syntax_error(tok_.pos);
  }

  NodePtr or_expr() {
    // The outermost expression takes a level too, so 99 pairs of parentheses around a number pass
    // and 100 fault.
    Nest nest(*this);
    NodePtr n = and_expr();
    while (accept(Tok::Or)) n = make_or(std::move(n), and_expr());
    return n;
  }

  NodePtr and_expr() {
    NodePtr n = not_expr();
    while (accept(Tok::And)) n = make_and(std::move(n), not_expr());
    return n;
  }

  NodePtr not_expr() {
    if (accept(Tok::Not)) {
      // This recursion bypasses or_expr, so it must count its own level. The operand is a whole
      // relation: .NOT. A = B negates the comparison.
      Nest nest(*this);
      return make_not(not_expr());
    }
    return relation();
  }

  static bool relational(Tok k, BinaryOp& op) {
    switch (k) {
      case Tok::Equal: op = BinaryOp::Equal; return true;
      case Tok::Exact: op = BinaryOp::Exact; return true;
      case Tok::NotEqual: op = BinaryOp::NotEqual; return true;
      case Tok::Less: op = BinaryOp::Less; return true;
      case Tok::Greater: op = BinaryOp::Greater; return true;
      case Tok::LessEq: op = BinaryOp::LessEq; return true;
      case Tok::GreaterEq: op = BinaryOp::GreaterEq; return true;
      case Tok::Dollar: op = BinaryOp::Contained; return true;
      default: return false;
    }
  }

  NodePtr relation() {
    NodePtr n = sum();
    BinaryOp op;
    while (relational(tok_.kind, op)) {
      advance();
      // Only sum() reads tokens, so the order in which the two arguments are evaluated does not
      // matter. 3 < 2 = .F. groups as (3 < 2) = .F. and yields true.
      n = make_binary(op, std::move(n), sum());
    }
    return n;
  }

  // Looping groups to the left, so 10 - 4 - 3 is 3. A long chain uses no nesting levels, but each
  // operator deepens the tree, which make_binary limits through check_depth.
  NodePtr sum() {
    NodePtr n = product();
    for (;;) {
      if (accept(Tok::Plus))
        n = make_binary(BinaryOp::Add, std::move(n), product());
      else if (accept(Tok::Minus))
        n = make_binary(BinaryOp::Subtract, std::move(n), product());
      else
        return n;
    }
  }

  NodePtr product() {
    NodePtr n = power();
    for (;;) {
      if (accept(Tok::Star))
        n = make_binary(BinaryOp::Multiply, std::move(n), power());
      else if (accept(Tok::Slash))
        n = make_binary(BinaryOp::Divide, std::move(n), power());
      else if (accept(Tok::Percent))
        n = make_binary(BinaryOp::Modulo, std::move(n), power());
      else
        return n;
    }
  }

  // 2 ** 3 ** 2 is 64, not 512. Operands come from unary(), so a sign binds tighter than the
  // power: -2 ** 2 is 4.
  NodePtr power() {
    NodePtr n = unary();
    while (accept(Tok::Power)) n = make_binary(BinaryOp::Power, std::move(n), unary());
    return n;
  }

  NodePtr unary() {
    if (tok_.kind == Tok::Minus || tok_.kind == Tok::Plus) {
      const bool minus = tok_.kind == Tok::Minus;
      advance();
      Nest nest(*this);
      NodePtr operand = unary();
      return minus ? make_negate(std::move(operand)) : make_plus(std::move(operand));
    }
    return primary();
  }

  NodePtr primary() {
    // A copy, because advance() overwrites tok_ while the token is still needed.
    const Token t = tok_;
    Cell c;
    switch (t.kind) {
      case Tok::Number:
        advance();
        // The literal's decimals stay with the constant, as arithmetic derives the decimals of its
        // result from those of its operands.
        c.set_number(t.number, -1, t.decimals);
        return make_constant(std::move(c));
      case Tok::String:
        advance();
        c.set_text(t.text);
        return make_constant(std::move(c));
      case Tok::True:
      case Tok::False:
        advance();
        c.set_logical(t.kind == Tok::True);
        return make_constant(std::move(c));
      case Tok::LParen: {
        advance();
        // Parentheses leave no node behind, so make_binary still recognises a field or constant
        // written inside them.
        NodePtr n = or_expr();
        expect(Tok::RParen);
        return n;
      }
      case Tok::Name:
        advance();
        // The parenthesis decides before any field lookup, so a field may share its name with a
        // function.
        if (tok_.kind == Tok::LParen) return call(t);
        if (tok_.kind == Tok::Arrow) return aliased(t.text);
        return plain_name(t.text);
      default: syntax_error(t.pos);
    }
  }

  NodePtr plain_name(std::string_view written) {
    const std::string name = name_of(written);
    if (auto ref = data_.resolve_field("", name)) return make_field(*ref, data_.field_shape(*ref));
    return make_variable(name);
  }

  NodePtr aliased(std::string_view alias_written) {
    expect(Tok::Arrow);
    const Token field = tok_;
    if (field.kind != Tok::Name) syntax_error(field.pos);
    advance();
    // The alias keeps its full length; only the field name is cut.
    const std::string alias = upper(alias_written), name = name_of(field.text);
    if (alias == "M" || alias == "MEMVAR") return make_variable(name);
    auto ref = data_.resolve_field(alias == "FIELD" ? std::string() : alias, name);
    if (!ref) throw UnknownNameFault("field", alias + "->" + name);
    return make_field(*ref, data_.field_shape(*ref));
  }

  // @name or @M->name: the variable itself, for a function that writes through it.
  std::string reference() {
    const Token t = tok_;
    if (t.kind != Tok::Name) syntax_error(t.pos);
    advance();
    if (!accept(Tok::Arrow)) return name_of(t.text);
    const std::string alias = upper(t.text);
    // Only variables can be passed by reference, so any other alias faults at the alias itself.
    if (alias != "M" && alias != "MEMVAR") syntax_error(t.pos);
    const Token v = tok_;
    expect(Tok::Name);
    return name_of(v.text);
  }

  std::vector<CallArgNode> arguments() {
    Nest nest(*this);
    expect(Tok::LParen);
    std::vector<CallArgNode> args;
    if (accept(Tok::RParen)) return args;
    for (;;) {
      // Left untouched, this stands for an empty position: F(1,,2) has three arguments, F(1,) has
      // two and F() none.
      CallArgNode a;
      if (tok_.kind == Tok::At) {
        advance();
        a.reference = reference();
      } else if (tok_.kind != Tok::Comma && tok_.kind != Tok::RParen) {
        a.node = or_expr();
      }
      args.push_back(std::move(a));
      if (accept(Tok::RParen)) return args;
      expect(Tok::Comma);
    }
  }

  NodePtr call(const Token& name_token) {
    const std::string name = upper(name_token.text);
    const NativeFunction* native = functions_ ? functions_->find(name) : nullptr;
    const Builtin* builtin = native ? nullptr : find_builtin(name);
    // Checked before the arguments are read, so an unknown function is reported even when its
    // argument list is malformed.
    if (!native && !builtin) throw UnknownNameFault("function", name);
    std::vector<CallArgNode> args = arguments();
    if (native) return make_native_call(name, native, std::move(args));
    // A built-in reads a by-reference argument as the variable's value.
    std::vector<NodePtr> plain;
    plain.reserve(args.size());
    for (auto& a : args)
      plain.push_back(a.reference.empty() ? std::move(a.node) : make_variable(a.reference));
    return make_builtin_call(*builtin, std::move(plain));
  }

  Lexer lexer_;
  Token tok_;
  DataContext& data_;
  const FunctionRegistry* functions_;
  int nesting_ = 0;
};

}  // namespace

NodePtr parse_expression(std::string_view text, DataContext& data,
                         const FunctionRegistry* functions) {
  return Parser(text, data, functions).whole();
}

}  // namespace qv
