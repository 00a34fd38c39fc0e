/*
 * Holds a fixed table of every user-visible text in three languages and copies one language's
 * column into per-slot strings. text() then hands out the copy for a slot. Rows are matched to
 * TextSlot only by position. The static_assert checks only that the counts agree, so a row
 * inserted or moved shifts every text after it onto the wrong slot.
 */
#include "text/catalogue.h"

#include <array>

namespace {

// One row per slot, in the order of TextSlot; columns in the order of
// Language. Texts are ISO-8859-15 and exact to the byte, blanks and
// spellings included.
struct CatalogueRow {
    // Indexed directly by a Language value, so the columns must stay in the enum's order.
    const char* texts[3];
};

// Literals such as "\xD6" "ffnen" are split on purpose. A hex escape takes every hex digit that
// follows it, so an unsplit "\xD6ffnen" would read \xD6ff as a single escape. The adjacent
// literals are joined at compile time into one string. TEXT_RESIZE_MENU and TEXT_RESIZE_TITLE have
// identical rows but remain separate slots.
const CatalogueRow catalogue[] = {
    {"File", "Datei", "Fichier"},
    {"Edit", "Bearbeiten", "Edition"},
    {"Open  Ctrl + O", "\xD6" "ffnen  Strg + O", "Ouvrir"},
    {"Save  Ctrl + S", "Speichern Strg + S", "Sauvegarder"},
    {"Close  Ctrl + Q", "Schlie\xDF" "en Strg + Q", "Fermer"},
    {"Brightness", "Helligleit", "Clart\xE9"},
    {"Contrast", "Kontrast", "Contraste"},
    {"RGB Values", "RGB Werte", "RGB valeurs"},
    {"Black'n White", "Schwarzwei\xDF", "Noir et Blanc"},
    {"Sepia", "Sepia", "S\xE9pia "},
    {"Resize Image", "Bild Skalieren", "Dimension"},
    {"Mirror/Rotate Image", "Bild drehen/kippen", "Miroiter ou tourner"},
    {"Languages", "Sprachen", "Langues"},
    {"English", "Englisch (English)", "Anglais (English)"},
    {"German (Deutsch)", "Deutsch", "Allemand (Deutsch)"},
    {"French (Fran\xE7" "ais)", "Franz\xF6sisch (Fran\xE7" "ais)", "Fran\xE7" "ais"},
    {"View", "Ansicht", "Affichage"},
    {"Zoom", "Zoom", "Zoom"},
    {"Maximize window", "Fenster Maximieren", "Agrandir la fen\xEAtre"},
    {"Info", "Info", "Info"},
    {"Reset", "Zur\xFC" "cksetzen", "Remettre"},
    {"Cancel", "Abbrechen", "Annuler"},
    {"OK", "OK", "OK"},
    {"Preview", "Vorschau", "Aper\xE7u"},
    {"Change the brightness", "Helligkeit \xE4ndern", "Changer la clart\xE9"},
    {"Change the contrast", "Kontrast \xE4ndern", "Changer le contraste"},
    {"Change the RGB values", "RGB Werte \xE4ndern", "Changer les RGB valeurs"},
    {"Red", "Rot", "Rouge"},
    {"Green", "Gr\xFCn", "Vert"},
    {"Blue", "Blau", "Bleue"},
    {"Mirror or Rotate the image", "Bild Drehen und Kippen", "Miroiter ou tourner l'image"},
    {"Horizontal", "Horizontal", "Horizontale"},
    {"Vertical", "Vertikal", "Verticale"},
    {"Rotate clockwise", "Im Uhrzeigersinn drehen", "Dans le sens horaire"},
    {"Rotate counter clockwise", "Gegen den Uhrzeigersinn drehen", "Dans le sens antihoraire"},
    {"Resize Image", "Bild Skalieren", "Dimension"},
    {"Keep ratio", "Seitenverh\xE4ltnis beibehalten", "Garder les proportions"},
    {"Smooth", "Gl\xE4tten", "Doucement"},
    {"Information", "Information", "Information"},
    {"Path", "Pfad", "Chemin"},
    {"Image Size", "Bildgr\xF6\xDF" "e", "Dimension de l'image"},
    {"Size", "Gr\xF6\xDF" "e", "Taille"},
    {"Error", "Error", "Erreur"},
    {"Couldn't load the image", "Bild konnte nich geladen werden", "L'image n'a pas pu charger "},
    {"Couldn't save the image", "Bild konnte nich gespeichert werden", "L'image n'a pas pu sauvegarder"},
    {"Invalid data", "Ung\xFCltige Angaben", "Indication nulle"},
    {"Please choose an Image", "W\xE4hlen Sie ein Bild aus", "Choisisez une image"},
    {"Image Files |*.bmp;*.jpg;*.png;*.BMP;*.JPG;*PNG;*.JPEG;*.jpeg;*.tga;*.TGA;*.j2k;*.J2K;*.jff;*.JIFF;*.jfif;*.JFIF;*.jif;*.JIF;*.jp2;*.JP2;*.jpc,*.JPC;*.jpe;*.JPE;*.jpf;*.JPF;*.bm;*.BM;*.tpic;*.tpic;*.TIFF;*.TIF;*.tiff;*.tif", "Bild Dateien |*.bmp;*.jpg;*.png;*.BMP;*.JPG;*PNG;*.JPEG;*.jpeg;*.tga;*.TGA;*.j2k;*.J2K;*.jff;*.JIFF;*.jfif;*.JFIF;*.jif;*.JIF;*.jp2;*.JP2;*.jpc,*.JPC;*.jpe;*.JPE;*.jpf;*.JPF;*.bm;*.BM;*.tpic;*.tpic;*.TIFF;*.TIF;*.tiff;*.tif", "Fichiers de l'image |*.bmp;*.jpg;*.png;*.BMP;*.JPG;*PNG;*.JPEG;*.jpeg;*.tga;*.TGA;*.j2k;*.J2K;*.jff;*.JIFF;*.jfif;*.JFIF;*.jif;*.JIF;*.jp2;*.JP2;*.jpc,*.JPC;*.jpe;*.JPE;*.jpf;*.JPF;*.bm;*.BM;*.tpic;*.tpic;*.TIFF;*.TIF;*.tiff;*.tif"},
    {"Save your image", "Bild speichern", "Sauvegarder l'image"},
    {"Image Files |*.bmp;*.jpg;*.png;", "Bild Dateien |*.bmp;*.jpg;*.png;", "Fichiers de l'image |*.bmp;*.jpg;*.png;"},
    {"JPG Compression", "JPG Kompressionsgrad", "JPG Compression"},
    {"Compression Value  (1-10), (10 highest Quality) ", "Kompressionsgrad (1-10), (10 h\xF6" "chste Qualit\xE4t) ", "Compression valeur  (1-10), (10 plus haut qualit\xE9) "},
};
// Catches a missing or extra row, but not two rows swapped or a row placed under the wrong slot.
static_assert(sizeof(catalogue) / sizeof(catalogue[0]) == TEXT_COUNT,
              "one catalogue row per text slot");

// Default-constructed and so empty until language_load runs. Each element is a separate copy that
// the table's literals never alias.
std::array<std::string, TEXT_COUNT> slots;

}  // namespace

// Language must be one of the three enumerators, since it indexes texts[] unchecked. Each load
// reassigns the strings in place. A reference taken from text() keeps naming the same slot and
// shows the new language afterwards.
void language_load(Language language)
{
    for (int slot = 0; slot < TEXT_COUNT; ++slot)
        slots[static_cast<std::size_t>(slot)] = catalogue[slot].texts[language];
}

// Slot must be below TEXT_COUNT; the index is not checked.
const std::string& text(TextSlot slot)
{
    return slots[static_cast<std::size_t>(slot)];
}
