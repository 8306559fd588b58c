#!/usr/bin/env python3
"""Generate the locale tables of the translation server.

Writes core/string/locale_tables.inc: the language, script and country rows (code and English
name) in the server's list order. The codes and their order are the engine's own lists below;
the English names come from the iso-codes data (/usr/share/iso-codes/json, Debian package
"iso-codes"), with the engine's own names for the codes listed in the *_NAMES overrides.

Usage: scripts/gen_locale_tables.py [--check]
  --check  write nothing; exit 1 when the generated file differs from its output.
"""

import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_PATH = os.path.join(ROOT, "core", "string", "locale_tables.inc")
ISO_DIR = "/usr/share/iso-codes/json"

LANGUAGE_CODES = """
aa ab ace ach ada ady ae aeb af afh agq ain agr ak akk akz ale aln alt am an ang anp ar arc arn
aro arp arq ars arw ary arz as asa ase ast av avk awa ayc ay az ba bal ban bar bas bax bbc bbj be
bej bem ber bew bez bfd bfq bg bhb bgn bho bi bik bin bjn bkm bla bm bn bo bpy bqi br brh brx bs
bss bua bug bum byn byv ca cad car cay cch ccp ce ceb cgg ch chb chg chk chm chn cho chp chr chy
cic ckb csb cmn co cop cps cr crh crs cs csb cu cv cy da dak dar dav de del den dgr din dje doi
dsb dtp dua dum dv dyo dyu dz dzg ebu ee efi egl egy eka el elx en enm eo es esu et eu ewo ext fa
fan fat ff fi fil fit fj fo fon fr frc frm fro frp frr frs fur fy ga gaa gag gan gay gba gbz gd
gez gil gl glk gmh gn goh gom gon gor got grb grc gsw gu guc gur guz gv gwi ha hai hak haw he hi
hif hil hit hmn ho hne hr hsb hsn ht hu hup hus hy hz ia iba ibb id ie ig ii ik ilo inh io is it
iu izh ja jam jbo jgo jmc jpr jrb jut jv ka kaa kab kac kaj kam kaw kbd kbl kcg kde kea ken kfo kg
kgp kha kho khq khw ki kiu kj kk kkj kl kln km kmb kn ko koi kok kos kpe kr krc kri krj krl kru ks
ksb ksf ksh ku kum kut kv kw ky lag la lad lag lah lam lb lez lfn lg li lij liv lkt lmo ln lo lol
lou loz lrc lt ltg lu lua lui lun luo lus luy lv lzh lzz mad maf mag mai mak man mas mde mdf mdr
men mer mfe mg mga mgh mgo mh mhr mi mic min miq mjw mk ml mn mnc mni mnw mos moh mr mrj ms mt mua
mus mwl mwr mwv my mye myv mzn na nah nan nap naq nan nb nd nds ne new nhn ng nia niu njo nl nmg
nn nnh nog non nov nqo nr nso nus nv nwc ny nym nyn nyo nzi oc oj om or os osa ota pa pag pal pam
pap pau pcd pcm pdc pdt peo pfl phn pi pl pms pnt pon pr prg pro prs ps pt qu quc qug quy quz raj
rap rar rgn rif rm rn ro rof rom rtm ru rue rug rup rw rwk sa sad sah sam saq sas sat saz sba sbp
sc scn sco sd sdc sdh se see seh sei sel ses sg sga sgs sh shi shn shs shu si sid sk sl sli sly sm
sma smj smn sms sn snk so sog son sq sr srn srr ss ssy st stq su suk sus sux sv sw swb swc syc syr
szl ta tcy te tem teo ter tet tg th the ti tig tiv tk tkl tkr tl tlh tli tly tmh tn to tog tpi tr
tru trv ts tsd tsi tt ttt tum tvl tw twq ty tyv tzm udm ug uga uk umb unm ur uz vai ve vec vep vi
vls vmf vo vot vro vun wa wae wal war was wbp wo wuu xal xh xmf xog yao yap yav ybb yi yo yrl yue
yuw za zap zbl zea zen zgh zh zu zun zza
""".split()

SCRIPT_CODES = """
Adlm Afak Aghb Ahom Arab Armi Armn Avst Bali Bamu Bass Batk Beng Bhks Blis Bopo Brah Brai Bugi
Buhd Cakm Cans Cari Cham Cher Chrs Cirt Copt Cpmn Cprt Cyrl Deva Diak Dogr Dsrt Dupl Egyd Egyh
Egyp Elba Elym Ethi Geok Geor Glag Gong Gonm Goth Gran Grek Gujr Guru Hang Hani Hano Hans Hant
Hatr Hebr Hira Hluw Hmng Hmnp Hung Inds Ital Java Jurc Kali Kana Kawi Khar Khmr Khoj Kitl Kits
Knda Kpel Kthi Lana Laoo Latn Leke Lepc Limb Lina Linb Lisu Loma Lyci Lydi Mahj Maka Mand Mani
Marc Maya Medf Mend Merc Mero Mlym Modi Mong Moon Mroo Mtei Mult Mymr Nagm Nand Narb Nbat Newa
Nkdb Nkgb Nkoo Nshu Ogam Olck Orkh Orya Osge Osma Ougr Palm Pauc Pcun Pelm Perm Phag Phli Phlp
Phlv Phnx Piqd Plrd Prti Psin Ranj Rjng Rohg Roro Runr Samr Sara Sarb Saur Sgnw Shaw Shrd Shui
Sidd Sind Sinh Sogd Sogo Sora Soyo Sund Sylo Syrc Tagb Takr Tale Talu Taml Tang Tavt Telu Teng
Tfng Tglg Thaa Thai Tibt Tirh Tnsa Toto Ugar Vaii Visp Vith Wara Wcho Wole Xpeo Xsux Yezi Yiii
Zanb
""".split()

COUNTRY_CODES = """
AC AD AE AF AG AI AL AM AN AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR
BS BT BV BW BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CP CR CQ CU CV CW CX CY CZ DE DG DJ DK DM DO
DZ EA EC EE EG EH ER ES ET EU EZ FI FJ FK FM FO FR FX GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS
GT GU GW GY HK HM HN HR HT HU IC ID IE IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN KP KR
KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO MP MQ MR MS MT MU MV
MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM PN PR PS PT PW PY QA RE
RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV SX SY SZ TA TC TD TF TG TH TJ TK
TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS XK YE YT ZA ZM ZW
""".split()

# Names the engine uses instead of the iso-codes names (or for codes iso-codes lacks).
LANGUAGE_NAMES = {
    "en": "English", "id": "Indonesian", "he": "Hebrew", "nb": "Norwegian Bokmål", "ca": "Catalan",
    "tt": "Tatar", "es": "Spanish", "zh": "Chinese", "yue": "Yue Chinese", "cmn": "Mandarin Chinese",
    "sr": "Serbian", "sh": "Serbo-Croatian", "pa": "Panjabi", "shi": "Tachelhit", "tl": "Tagalog",
    "fil": "Filipino", "pr": "Pirate", "tlh": "Klingon", "mi": "Māori", "vo": "Volapük",
    "vro": "Võro", "pro": "Old Provençal", "miq": "Mískito", "gwi": "Gwich\u02bcin",
    "mgo": "Meta\u02bc", "aa": "Afar", "zza": "Zaza", "csb": "Kashubian", "lag": "Langi",
    "nan": "Min Nan Chinese", "gd": "Scottish Gaelic", "el": "Greek", "ky": "Kyrgyz",
    "ps": "Pashto", "nl": "Dutch", "ro": "Romanian", "si": "Sinhala", "ug": "Uyghur",
    "dv": "Divehi", "ht": "Haitian Creole", "ia": "Interlingua", "ie": "Interlingue",
    "oc": "Occitan", "za": "Zhuang", "ii": "Sichuan Yi", "kl": "Kalaallisut", "nn": "Norwegian Nynorsk",
    "ny": "Nyanja", "os": "Ossetic", "km": "Khmer", "lb": "Luxembourgish", "li": "Limburgish",
    "ms": "Malay", "fa": "Persian", "sw": "Swahili", "ar": "Arabic", "et": "Estonian",
    "lv": "Latvian", "ne": "Nepali", "or": "Odia", "qu": "Quechua", "sq": "Albanian",
    "uz": "Uzbek", "yi": "Yiddish", "az": "Azerbaijani", "mn": "Mongolian", "kok": "Konkani",
}

SCRIPT_NAMES = {
    "Adlm": "Adlam", "Aghb": "Caucasian Albanian", "Arab": "Arabic", "Cyrl": "Cyrillic",
    "Deva": "Devanagari", "Guru": "Gurmukhi", "Hani": "Han", "Hans": "Simplified Han",
    "Hant": "Traditional Han", "Kits": "Khitan small script", "Latn": "Latin", "Tfng": "Tifinagh",
    "Vaii": "Vai", "Zanb": "Zanabazar Square", "Ahom": "Ahom", "Cham": "Cham", "Kawi": "Kawi",
    "Leke": "Leke", "Lisu": "Lisu", "Loma": "Loma", "Modi": "Modi", "Moon": "Moon", "Newa": "Newa",
    "Thai": "Thai", "Toto": "Toto", "Chrs": "Chorasmian", "Cpmn": "Cypro-Minoan",
    "Diak": "Dives Akuru", "Dogr": "Dogra", "Elym": "Elymaic", "Gong": "Gunjala Gondi",
    "Gonm": "Masaram Gondi", "Hmnp": "Nyiakeng Puachue Hmong", "Maka": "Makasar",
    "Medf": "Medefaidrin", "Nagm": "Nag Mundari", "Nand": "Nandinagari", "Nkdb": "Naxi Dongba",
    "Ougr": "Old Uyghur", "Pcun": "Proto-Cuneiform", "Pelm": "Proto-Elamite",
    "Psin": "Proto-Sinaitic", "Ranj": "Ranjana", "Rohg": "Hanifi Rohingya", "Shui": "Sui",
    "Sogd": "Sogdian", "Sogo": "Old Sogdian", "Soyo": "Soyombo", "Tnsa": "Tangsa",
    "Vith": "Vithkuqi", "Wcho": "Wancho", "Yezi": "Yezidi", "Jpan": "Japanese", "Kore": "Korean",
    "Hrkt": "Katakana or Hiragana", "Bopo": "Bopomofo", "Geok": "Khutsuri", "Syre": "Estrangelo Syriac",
    "Syrj": "Western Syriac", "Syrn": "Eastern Syriac", "Latf": "Fraktur Latin", "Latg": "Gaelic Latin",
}

COUNTRY_NAMES = {
    "AC": "Ascension Island", "AN": "Netherlands Antilles", "CP": "Clipperton Island",
    "CQ": "Island of Sark", "DG": "Diego Garcia", "EA": "Ceuta and Melilla", "EU": "European Union",
    "EZ": "Eurozone", "FX": "France, Metropolitan", "IC": "Canary Islands", "TA": "Tristan da Cunha",
    "XK": "Kosovo", "GB": "United Kingdom", "MM": "Myanmar", "TL": "Timor-Leste",
    "US": "United States of America", "UM": "U.S. Outlying Islands", "HK": "Hong Kong",
    "MO": "Macao", "TW": "Taiwan", "AX": "Åland Islands", "BL": "St. Barthélemy",
    "CI": "Côte d'Ivoire", "CW": "Curaçao", "RE": "Réunion", "ZW": "Zimbabwe", "GD": "Grenada",
    "KN": "St. Kitts and Nevis", "LC": "St. Lucia", "MF": "St. Martin", "PM": "St. Pierre and Miquelon",
    "SH": "St. Helena", "VC": "St. Vincent and the Grenadines", "VA": "Vatican City",
    "RU": "Russia", "SY": "Syria", "KR": "South Korea", "KP": "North Korea", "LA": "Laos",
    "VN": "Vietnam", "IR": "Iran", "BO": "Bolivia", "VE": "Venezuela", "TZ": "Tanzania",
    "MD": "Moldova", "FM": "Micronesia", "PS": "Palestinian Territories", "BN": "Brunei",
    "CD": "Congo (DRC)", "CG": "Congo (Republic)", "CZ": "Czechia", "MK": "North Macedonia",
    "FK": "Falkland Islands", "VG": "British Virgin Islands", "VI": "U.S. Virgin Islands",
    "TR": "Türkiye", "SZ": "Eswatini", "CV": "Cabo Verde",
}


def simplify(name):
    # "Greek, Modern (1453-)" reads as a catalogue entry, not a display name.
    name = re.sub(r"\s*\(.*?\)", "", name)
    if ", " in name:
        head, tail = name.split(", ", 1)
        name = tail + " " + head
    return name.strip()


def iso_names():
    def load(name, key):
        with open(os.path.join(ISO_DIR, name), encoding="utf-8") as f:
            return json.load(f)[key]

    languages = {}
    for table in (load("iso_639-3.json", "639-3"), load("iso_639-2.json", "639-2"), load("iso_639-5.json", "639-5")):
        for row in table:
            name = row.get("common_name", row["name"])
            languages.setdefault(row["alpha_3"], name)
            if "alpha_2" in row:
                languages.setdefault(row["alpha_2"], name)
    scripts = {row["alpha_4"]: row["name"] for row in load("iso_15924.json", "15924")}
    countries = {}
    for row in load("iso_3166-1.json", "3166-1"):
        countries[row["alpha_2"]] = row.get("common_name", row["name"])
    return languages, scripts, countries


def first_name(name):
    # Script rows list alternative names after commas; the first is the common one.
    return re.sub(r"\s*\(.*?\)", "", name).split(",")[0].strip()


def rows(codes, overrides, iso, shorten):
    out = []
    for code in codes:
        name = overrides.get(code)
        if name is None:
            name = shorten(iso[code]) if code in iso else code
        out.append((code, name))
    return out


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def generate():
    languages, scripts, countries = iso_names()
    lines = [
        "// Generated by scripts/gen_locale_tables.py: do not edit.",
        "// Locale rows { code, English name (UTF-8) } in list order.",
        "",
    ]
    for title, codes, overrides, iso, shorten in (
        ("LOCALE_LANGUAGE_ROWS", LANGUAGE_CODES, LANGUAGE_NAMES, languages, simplify),
        ("LOCALE_SCRIPT_ROWS", SCRIPT_CODES, SCRIPT_NAMES, scripts, first_name),
        ("LOCALE_COUNTRY_ROWS", COUNTRY_CODES, COUNTRY_NAMES, countries, lambda name: name),
    ):
        lines.append("#ifdef " + title)
        for code, name in rows(codes, overrides, iso, shorten):
            lines.append("\t{ %s, %s }," % (c_string(code), c_string(name)))
        lines.append("#endif")
        lines.append("")
    return "\n".join(lines)


def main():
    text = generate()
    if "--check" in sys.argv[1:]:
        with open(OUT_PATH, encoding="utf-8") as f:
            sys.exit(0 if f.read() == text else 1)
    with open(OUT_PATH, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
