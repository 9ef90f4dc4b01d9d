%{
// The rc-file grammar. The first syntax error ends the parse; what the
// actions did before it stays in effect.
#include <cstdint>

#include "config/app_attributes.h"
#include "config/menu_item.h"
#include "config/named_menus.h"
#include "config/rc_keys.h"
#include "config/rc_parser.h"
#include "config/rc_scanner.h"
#include "config/rc_shell_sections.h"
#include "config/rc_startup.h"

namespace {
void Drop(char* text) { delete[] text; }
}  // namespace
%}

%define parse.error custom

%code requires {
#include <cstdint>
struct MenuItem;
struct AppAttrNode;
}

%union {
    char* text;
    MenuItem* item;
    AppAttrNode* attr;
    uint32_t mask;
}

%token <text> VARIABLES 258 MENU 259 SHORTCUTS 260 APPATTR 261 SHORTCUTKEYS 262
%token <text> INDICATORS 263 EXITDIALOG 264 STARTUP 265 ACCESSORIES 266
%token EMPTY 267
%token <text> WORD 268 STRING 269 FUNCTION 270
%token PLUS 271 MINUS 272

%type <item> menu_items menu_item shortcut_items shortcut_item exit_items exit_item
%type <attr> attribute_list
%type <mask> modifiers

%destructor { delete[] $$; } <text>
%destructor { PruneMenuItems($$, MI_STATIC); } <item>
%destructor { FreeAppAttrNodes($$); } <attr>

%%

file
    : sections              { }
    | %empty                { }
    ;

sections
    : section sections
    | section
    ;

section
    : VARIABLES variable_lines          { Drop($1); }
    | VARIABLES                         { Drop($1); }
    | APPATTR attribute_lines           { Drop($1); }
    | APPATTR                           { Drop($1); }
    | MENU menu_items                   { SetMenu($1, $2); }
    | MENU                              { Drop($1); }
    | SHORTCUTS shortcut_items          { SetMenu($1, $2); }
    | SHORTCUTS                         { Drop($1); }
    | SHORTCUTKEYS key_lines            { Drop($1); }
    | SHORTCUTKEYS                      { Drop($1); }
    | INDICATORS indicator_lines        { Drop($1); }
    | INDICATORS                        { Drop($1); }
    | EXITDIALOG exit_items             { SetMenu($1, $2); }
    | EXITDIALOG                        { Drop($1); }
    | STARTUP startup_lines             { Drop($1); }
    | STARTUP                           { Drop($1); }
    | ACCESSORIES accessory_lines       { Drop($1); }
    | ACCESSORIES                       { Drop($1); }
    ;

variable_lines
    : variable_line variable_lines
    | variable_line
    ;

variable_line
    : WORD '=' STRING                   { RcSetVariable($1, $3); }
    | WORD '=' WORD                     { RcSetVariable($1, $3); }
    | WORD EMPTY                        { Drop($1); }
    | EMPTY                             { }
    ;

menu_items
    : menu_item menu_items              { $$ = SetNextItem($1, $2); }
    | menu_item                         { $$ = SetNextItem($1, nullptr); }
    ;

menu_item
    : STRING STRING STRING STRING       { $$ = NewCommandItem($1, $2, $3, $4); }
    | STRING STRING STRING FUNCTION     { $$ = NewFunctionItem($1, $2, $3, $4); Drop($4); }
    | STRING STRING STRING PLUS menu_items MINUS
                                        { $$ = NewSubmenuItem($1, $2, $3, $5); }
    ;

shortcut_items
    : shortcut_item shortcut_items      { $$ = SetNextItem($1, $2); }
    | shortcut_item                     { $$ = SetNextItem($1, nullptr); }
    ;

shortcut_item
    : STRING STRING STRING STRING WORD ',' WORD
                    { $$ = NewCommandItemAt($1, $2, $3, $4, $5, $7); Drop($5); Drop($7); }
    | STRING STRING STRING STRING WORD
                    { $$ = NewCommandItemAt($1, $2, $3, $4, $5, nullptr); Drop($5); }
    | STRING STRING STRING STRING ',' WORD
                    { $$ = NewCommandItemAt($1, $2, $3, $4, nullptr, $6); Drop($6); }
    | STRING STRING STRING STRING
                    { $$ = NewCommandItemAt($1, $2, $3, $4, nullptr, nullptr); }
    | STRING STRING STRING FUNCTION WORD ',' WORD
                    { $$ = NewFunctionItemAt($1, $2, $3, $4, $5, $7); Drop($4); Drop($5); Drop($7); }
    | STRING STRING STRING FUNCTION WORD
                    { $$ = NewFunctionItemAt($1, $2, $3, $4, $5, nullptr); Drop($4); Drop($5); }
    | STRING STRING STRING FUNCTION ',' WORD
                    { $$ = NewFunctionItemAt($1, $2, $3, $4, nullptr, $6); Drop($4); Drop($6); }
    | STRING STRING STRING FUNCTION
                    { $$ = NewFunctionItemAt($1, $2, $3, $4, nullptr, nullptr); Drop($4); }
    ;

attribute_lines
    : attribute_line attribute_lines
    | attribute_line
    ;

attribute_line
    : STRING attribute_list             { SetAppAttributes($1, $2); }
    ;

attribute_list
    : WORD ',' attribute_list           { $$ = NewAppAttribute($1, nullptr, $3); }
    | WORD                              { $$ = NewAppAttribute($1, nullptr, nullptr); }
    | WORD '=' STRING ',' attribute_list { $$ = NewAppAttribute($1, $3, $5); }
    | WORD '=' STRING                   { $$ = NewAppAttribute($1, $3, nullptr); }
    ;

exit_items
    : exit_item exit_items              { $$ = SetNextItem($1, $2); }
    | exit_item                         { $$ = SetNextItem($1, nullptr); }
    ;

exit_item
    : WORD STRING STRING FUNCTION       { $$ = NewExitDialogItem($1, $2, $3, $4); Drop($4); }
    | WORD STRING STRING STRING         { $$ = NewExitDialogCommandItem($1, $2, $3, $4); }
    | WORD STRING STRING                { $$ = NewExitDialogItem($1, $2, nullptr, nullptr); Drop($3); }
    | WORD STRING                       { $$ = NewExitDialogItem($1, $2, nullptr, nullptr); }
    ;

key_lines
    : key_line key_lines
    | key_line
    ;

key_line
    : modifiers '|' WORD '=' STRING     { AddKeyCommand($3, $1, $5); Drop($3); }
    | modifiers '|' WORD '=' FUNCTION   { AddKeyFunction($3, $1, $5); Drop($3); Drop($5); }
    | modifiers '|' WORD EMPTY          { Drop($3); }
    | EMPTY                             { }
    ;

modifiers
    : modifiers '|' WORD                { $$ = ParseKeyModifier($3, $1); Drop($3); }
    | WORD                              { $$ = ParseKeyModifier($1, 0); Drop($1); }
    ;

indicator_lines
    : indicator_line indicator_lines
    | indicator_line
    ;

indicator_line
    : STRING STRING STRING STRING STRING
        {
            AddIndicator($1, $2, $3, $4, $5);
            Drop($1); Drop($2); Drop($3); Drop($4); Drop($5);
        }
    ;

startup_lines
    : startup_line startup_lines
    | startup_line
    ;

startup_line
    : STRING                            { AddStartupCommand($1); }
    ;

accessory_lines
    : accessory_line accessory_lines
    | accessory_line
    ;

accessory_line
    : STRING STRING WORD WORD
        {
            AddAccessory($1, $2, $3, $4);
            Drop($1); Drop($2); Drop($3); Drop($4);
        }
    ;

%%

// A syntax error is seen at the token after the mistake. When the text
// before that token could end the input, the token itself is wrong;
// otherwise the text before it was left incomplete.
static int yyreport_syntax_error(const yypcontext_t* context) {
    yysymbol_kind_t expected[YYNTOKENS];
    const int count = yypcontext_expected_tokens(context, expected, YYNTOKENS);
    bool couldEnd = false;
    for (int i = 0; i < count; ++i)
        if (expected[i] == YYSYMBOL_YYEOF) couldEnd = true;
    RcSyntaxError(!couldEnd);
    return 0;
}
