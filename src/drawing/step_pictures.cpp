// step_pictures.cpp - the pictures a drawing step may name: the arena
// picture first, then what the game names, in the order it names them. Both
// sides name the same pictures in the same order, so a name means the same
// picture on both.
#include <allegro.h>
#include <unordered_map>
#include <vector>
#include "drawing.h"
#include "steps.h"

static std::vector<const void *> pictures; // by name
static std::vector<int> picture_kinds;      // DAT_BITMAP or DAT_FONT
static std::unordered_map<const void *, int> picture_names;
static BITMAP **arena;         // where the arena picture is kept
static int arena_w, arena_h;

static void name(const void *dat, int kind)
{
    picture_names[dat] = (int)pictures.size();
    pictures.push_back(dat);
    picture_kinds.push_back(kind);
}

void forget_pictures()
{
    pictures.clear();
    picture_kinds.clear();
    picture_names.clear();
    arena = NULL;
    name(NULL, DAT_BITMAP); // the arena: whatever *arena is at the time
}

void name_arena(BITMAP **picture, int w, int h)
{
    arena = picture;
    arena_w = w;
    arena_h = h;
}

void name_picture(BITMAP *picture) { name(picture, DAT_BITMAP); }

void name_pack(DATAFILE *pack)
{
    for (int i = 0; pack && pack[i].type != DAT_END; i++)
        if (pack[i].type == DAT_BITMAP || pack[i].type == DAT_FONT)
            name(pack[i].dat, (int)pack[i].type);
}

size_t picture_count() { return pictures.size(); }

BITMAP *arena_picture() { return arena ? *arena : NULL; }

BITMAP *make_arena_picture()
{
    if (arena && !*arena)
        *arena = create_bitmap(arena_w, arena_h);
    return arena_picture();
}

int picture_name(const void *dat)
{
    if (dat && dat == arena_picture())
        return PIC_ARENA;
    auto found = picture_names.find(dat);
    return found == picture_names.end() ? -1 : found->second;
}

BITMAP *picture(unsigned name)
{
    return name == PIC_ARENA ? arena_picture() : (BITMAP *)pictures[name];
}

FONT *picture_font(unsigned name) { return (FONT *)pictures[name]; }

bool picture_ok(unsigned name, int kind)
{
    return name < pictures.size() && picture_kinds[name] == kind;
}
