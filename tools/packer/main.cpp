// The asset builder: draws every picture, renders the font and synthesises
// every sound, writes them as files and a manifest that tools/makepacks turns
// into the password-protected packs with Allegro's dat tool.
//
//   packer <output folder> <TrueType font>
//   packer --preview <folder> <TrueType font>   (mock screens as PNG files)
//   packer --icons <folder>       (the desktop icon, <folder>/hicolor/NxN/apps)
//
// Manifest lines: "<pack> <dat type> <file>", in the order of the objects.
#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "finish.h"
#include "pack_layout.h"
#include "font.h"
#include "ogg.h"
#include "pictures.h"
#include "png_file.h"
#include "preview.h"
#include "sounds.h"

static std::string out_dir;
static FILE *manifest;
static int object_no;
static std::string current_pack;

static void begin_pack(const std::string &pack)
{
    current_pack = pack;
    object_no = 0;
}

// Each object gets its own file name: dat names an object after its file.
static std::string object_path(const std::string &name, const char *ext)
{
    char file[256];
    std::snprintf(file, sizeof file, "%s/%s_%02d_%s.%s", out_dir.c_str(),
                  current_pack.c_str(), object_no++, name.c_str(), ext);
    return file;
}

static void add(const std::string &path, const char *type)
{
    std::fprintf(manifest, "%s.dat %s %s\n", current_pack.c_str(), type, path.c_str());
}

static void picture(const std::string &name, BITMAP *bmp, Blending blending = PER_PIXEL_ALPHA)
{
    finish_picture(bmp, blending);
    std::string path = object_path(name, "tga");
    save_tga(path.c_str(), bmp, NULL);
    destroy_bitmap(bmp);
    add(path, "BMP");
}

static void font_object(const std::string &name)
{
    std::string path = object_path(name, "pcx");
    BITMAP *grid = font_grid();
    PALETTE pal;
    for (int i = 0; i < 256; i++)
        pal[i].r = pal[i].g = pal[i].b = i == 0 ? 0 : 63;
    save_pcx(path.c_str(), grid, pal);
    destroy_bitmap(grid);
    add(path, "FONT");
}

static void sound(const std::string &name, const Bytes &bytes, const char *ext = "wav")
{
    std::string path = object_path(name, ext);
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    add(path, "DATA");
}

// Object id of the general pack, under the layout's name for it, in its place.
static const char *const general_names[GENERAL_OBJECTS] = {
#define GENERAL_NAME(id, name) #name,
    GENERAL_TABLE(GENERAL_NAME)
#undef GENERAL_NAME
};

static std::string in_place(int id)
{
    if (id != object_no) {
        std::fprintf(stderr, "packer: %s is object %d of the layout, not %d\n",
                     general_names[id], id, object_no);
        std::exit(1);
    }
    return general_names[id];
}

static void general(int id, BITMAP *bmp, Blending blending = PER_PIXEL_ALPHA)
{
    picture(in_place(id), bmp, blending);
}

// The general pack, object by object.
static void general_pack()
{
    general(OBJ_BOMB, bomb_picture());
    general(OBJ_BRICK, brick_tile(), OPAQUE_TILE);
    general(OBJ_WALL, wall_tile(), OPAQUE_TILE);
    general(OBJ_FLOOR, floor_tile(), OPAQUE_TILE);
    general(OBJ_FLAME, flame_picture());
    general(OBJ_SPARK, spark_picture(0));
    general(OBJ_SPARK2, spark_picture(1));
    general(OBJ_BONUS_FLAMES, bonus_picture(1), OPAQUE_TILE);
    general(OBJ_GHOST, ghost_picture(), UNIFORM_OPACITY);
    general(OBJ_LOGO, logo_picture(), UNIFORM_OPACITY);
    general(OBJ_LOGO_SMALL, logo_small_picture());
    font_object(in_place(OBJ_FONT));
    general(OBJ_BONUS_BOMB, bonus_picture(2), OPAQUE_TILE);
    general(OBJ_BONUS_SPEED, bonus_picture(3), OPAQUE_TILE);
    general(OBJ_MENU, menu_picture());
    general(OBJ_KEYS_ARROWS, key_icon(0));
    general(OBJ_KEYS_WASD, key_icon(1));
    general(OBJ_MARKER_SIDE, marker_picture(0));
    general(OBJ_MARKER_NONE, marker_picture(1));
    general(OBJ_JOYSTICK, key_icon(2));
    general(OBJ_COMPUTER, key_icon(3));
    general(OBJ_PANEL, panel_picture());
    for (int i = 0; i < 5; i++)
        general(OBJ_BUBBLE0 + i, bubble_picture(i));
    general(OBJ_CAPTION_ROUND, caption_picture(0));
    general(OBJ_CAPTION_MATCH, caption_picture(1));
    general(OBJ_NO_WINNER, caption_picture(2));
    general(OBJ_PROMPT, prompt_picture(), UNIFORM_OPACITY);
    general(OBJ_CORNER, corner_picture(), UNIFORM_OPACITY);
    general(OBJ_BUBBLE_HELP, bubble_picture(5));
}

static void sound_pack()
{
    sound("explosion", explosion_sound());
    sound("bomb_laid", bomb_laid_sound());
    sound("title_music", ogg_from_wav(title_music(), 0.4f), "ogg");
    sound("celebration", celebration_sound());
    sound("round_music", ogg_from_wav(round_music(), 0.4f), "ogg");
    sound("bonus", bonus_sound());
}

// The icon in the sizes desktops look for, laid out as the icon theme wants.
static int icons(const std::string &folder)
{
    static const int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
    for (int size : sizes) {
        std::string dir =
            folder + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code err;
        std::filesystem::create_directories(dir, err);
        BITMAP *icon = icon_picture(size);
        bool ok = !err && save_png((dir + "/detonix.png").c_str(), icon);
        destroy_bitmap(icon);
        if (!ok) {
            std::fprintf(stderr, "packer: cannot write the icon into %s\n", dir.c_str());
            return 1;
        }
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--icons") {
        install_allegro(SYSTEM_NONE, &errno, atexit);
        set_color_depth(32);
        return icons(argv[2]);
    }
    bool previewing = argc == 4 && std::string(argv[1]) == "--preview";
    if (argc != 3 && !previewing) {
        std::fprintf(stderr, "usage: packer [--preview] <output folder> <font.ttf>\n"
                             "       packer --icons <output folder>\n");
        return 2;
    }
    if (previewing)
        argv++;
    out_dir = argv[1];
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(32);
    set_color_conversion(COLORCONV_NONE);
    if (!font_open(argv[2], 14)) {
        std::fprintf(stderr, "packer: cannot read the font %s\n", argv[2]);
        return 1;
    }
    if (previewing)
        return preview(out_dir);
    manifest = std::fopen((out_dir + "/manifest.txt").c_str(), "w");
    if (!manifest) {
        std::fprintf(stderr, "packer: cannot write into %s\n", argv[1]);
        return 1;
    }

    // The packs in the layout's order; the colour packs take the suits in
    // their order.
    static const struct {
        const char *file;
        pack_kind kind;
    } layout[PACK_FILES] = {
#define PACK_NAME(file, handle, kind) {#file, kind},
        PACK_TABLE(PACK_NAME)
#undef PACK_NAME
    };
    int suit = 0;
    for (const auto &pack : layout) {
        begin_pack(pack.file);
        if (pack.kind == COLOUR_PACK) {
            for (int f = 0; f < COLOUR_FRAMES; f++)
                picture("frame" + std::to_string(f), fighter_frame(SUITS[suit], f));
            suit++;
        } else if (pack.kind == GENERAL_PACK) {
            general_pack();
        } else {
            sound_pack();
        }
    }

    std::fclose(manifest);
    return 0;
}
