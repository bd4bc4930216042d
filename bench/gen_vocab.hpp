// Vocabulary for gen_dump: category names, words and personal/company names
// per directory language. Everything here is plain UTF-8 that is safe inside
// XML text (no '&', '<', '>'), except where a name deliberately carries a
// character the writer has to escape ('&' in "_&_Co.", '"' in a Hebrew
// company suffix) so that escaping on the converter side gets exercised.
//
// Lists separated by spaces hold single tokens; lists separated by '|' hold
// phrases that may contain spaces.
#pragma once

namespace gen_vocab {

// One directory language's whole vocabulary. Each list is packed into a single string literal with
// no length field, so a reader has to split it on its stated separator (' ' or '|') at run time.
// Every field points to a literal with static storage, so a row stays valid for the whole program
// and needs no copying. The spaced, latin, stop and comma fields describe how the language joins
// text, and the lists supply the text. kLangs holds sixteen rows: English first, then fifteen
// Top/World languages.
struct LangText {
    // Fifteen rows name a component under Top/World. Nine use the language's own name, for example
    // Deutsch, Русский and Tiếng_Việt. Six use an English name, for example Japanese and
    // Chinese_Simplified, where '_' stands for a space. Several values are non-ASCII UTF-8, so
    // byte length and character count can differ. For example, "Français" has 8 characters but 9
    // bytes, because ç takes two bytes.
    const char* dir;      // path component under Top/World ("" for English)
    // Entries can repeat within a row. The English list has 13 entries: com four times, org twice,
    // and each other suffix once. A uniform pick over entries therefore gives com 4/13, org 2/13
    // and each other suffix 1/13. Entries carry no leading dot and can have two labels (co.uk,
    // com.au, co.jp). The same suffix can appear in several rows: com appears in the English,
    // Chinese_Simplified and Arabic lists.
    const char* tlds;     // '|' list of host suffixes
    // Only the Japanese and Chinese_Simplified rows set this false; Korean keeps true. The flag
    // does not change the list format: words, cats and names are still split on ' ' in those two
    // rows. Their suffixes have no leading '_' (株式会社, 有限公司). In every spaced row, each suffix
    // starts with '_', except the single English entry ",_The".
    bool spaced;          // words are separated by spaces
    // This is set for English, Deutsch, Français, Español, Italiano, Polska, Türkçe and
    // Tiếng_Việt. It is clear for the Cyrillic, Greek, Japanese, Chinese, Korean, Arabic, Hebrew
    // and Devanagari rows. In UTF-8, every byte of a multi-byte character is 0x80 or above, so no
    // byte of ü, ç, ł or ệ is an ASCII letter. An ASCII-only case change can only affect the plain
    // ASCII letters in a title.
    bool latin;           // first ASCII letter of a title may be upper-cased
    // This is a string rather than a char because some marks take several bytes in UTF-8. The
    // ideographic full stop 。 (Japanese and Chinese_Simplified) and the danda । (Hindi) are three
    // bytes each; every other row uses the one-byte ".". Some starters already end in their row's
    // stop (公式サイト。, 공식 홈페이지., Resmi web sitesi.), so such a starter is a complete sentence by
    // itself.
    const char* stop;     // sentence end
    // This is also a string because of byte width. The Japanese 、 and the Chinese ， are three
    // bytes each, the Arabic ، is two bytes, and the other rows use the one-byte ASCII comma.
    // Japanese and Chinese_Simplified both set spaced to false but use different commas, so a
    // non-spaced row cannot assume any particular comma. None of these marks is an XML special
    // character.
    const char* comma;    // list separator inside a sentence
    // Phrases can contain spaces and commas, which is why this list splits on '|' (English
    // "Photos, reviews and"). Some phrases end in a word that needs a following noun: "Official
    // site of the", "Verein zur Förderung der", "Association pour la promotion de", and the Arabic
    // entry ending in a lone letter. The Japanese, Korean and Türkçe phrases end in a stop or a
    // colon. Chinese mixes both kinds (官方网站。 versus 介绍). Counts range from 5 phrases (Korean,
    // Hebrew, Hindi, Türkçe, Tiếng_Việt) to 22 in English.
    const char* starters; // '|' list of sentence openings
    // Tokens are split on ' ', so a concept of several words becomes separate tokens: medio
    // ambiente in Español, thông tin and lịch sử in Tiếng_Việt. Function words repeat: in English,
    // "and", "of" and "the" appear three times each, and "for" and "in" twice each. A uniform pick
    // over tokens therefore returns them more often than content words. Rows include tokens with
    // language-specific letters (Größe, œuvres, żółty, ещё, съёмка), and English has apostrophe
    // tokens such as world's.
    const char* words;    // ' ' list
    // Components use '_' in place of spaces and are split on ' ', the same rule kTopLevels
    // children follow. Some English entries carry '&' (Arts_&_Crafts, Q&A, Health_&_Safety), which
    // must become &amp; in XML text. Others carry commas (FAQs,_Help,_and_Tutorials) or an
    // apostrophe (Women's_Groups). Non-English rows mix topics with place names (Москва,
    // Санкт-Петербург, İstanbul, תל_אביב), and some place names contain hyphens.
    const char* cats;     // ' ' list of category path components
    // Tokens are split on ' '. Names of more than one word are joined with '_' (De_Luca,
    // De_Santis, Hoa_Sen, Sông_Hồng), and hyphenated names stay whole (Château-Blanc,
    // Saint-Étienne). O'Brien, D'Angelo and Côte-d'Or contain apostrophes; in XML, these need
    // escaping only inside an attribute delimited by single quotes. The Chinese and Korean lists
    // include one-character entries such as 王 and 김, next to longer words such as 华夏 or 무궁화.
    const char* names;    // ' ' list of personal or place names
    // Each entry is a tail to attach, not a standalone token: '_' marks a space, and leading
    // punctuation is kept. ",_The" placed directly after Oakwood gives Oakwood,_The. '&' appears
    // in _&_Co., _&_Partner, _&_Cie and _&_Figli. The \" in the Hebrew entry is a C++ escape that
    // stores one literal '"' character. Hebrew _ושות' adds an apostrophe, and Russian _и_К° adds a
    // degree sign. Ten rows have 3 suffixes; English has 16.
    const char* suffixes; // '|' list of company suffixes (with '_' for spaces)
    // Weights are relative, not percentages. The fifteen World rows sum to 128. Taking each share
    // as weight over that total, Русский at 16 gets 16/128 = 1/8 of Top/World, Deutsch at 14 gets
    // about 10.9%, and Hindi at 4 about 3.1%. The English row has 0 because it lies outside
    // Top/World. Changing any one value moves every other row's share, because the total changes
    // with it.
    unsigned weight;      // share of Top/World given to this language
};

// Index 0 is English (everything outside Top/World).
inline constexpr LangText kLangs[] = {
    {"", "com|com|com|com|org|org|net|co.uk|edu|ca|com.au|info|us", true, true, ".", ",",
     "Provides|Offers|Features|Includes|Information about|Official site of the|Directory of|"
     "Resources for|Personal page with|Non-profit organization promoting|Family-owned company offering|"
     "Online guide to|Articles and news on|Detailed history of|Photos, reviews and|Local club for|"
     "Focuses on|Supplier of|Describes|Collection of|Fan site dedicated to|Independent reviews of",
     "information services products history news events photos articles reviews resources local "
     "international community online guide directory club association company school support training "
     "research design music art books games software hardware travel health family sports science "
     "education culture library museum gallery studio artists members projects programs courses tools "
     "links contact details schedule prices catalog collection archive forum discussion tips tutorials "
     "interviews biography discography lyrics tour dates recipes gardens hotels restaurants tours maps "
     "weather shipping worldwide custom quality affordable professional independent traditional modern "
     "classic historic regional national annual free small large new old best complete official "
     "personal amateur technical practical world's children's owner's and and and of of of for for with "
     "in in on about from by the the the a including featuring offering located based serving since "
     "providing covering near",
     "Associations Awards Bands_and_Artists Chats_and_Forums Clubs_and_Organizations Companies "
     "Conferences Consultants Courses Directories Education Employment Events Equipment Festivals "
     "Guides History Image_Galleries Instruction Journals Manufacturers Museums News_and_Media "
     "Online_Communities Organizations Personal_Pages Products Publications Regional Research "
     "Resources Retailers Reviews Schools Services Software Suppliers Supplies Teams Tools Training "
     "Tutorials Weblogs Web_Design Youth Magazines_and_E-zines FAQs,_Help,_and_Tutorials Fan_Pages "
     "Collectors Photography Tournaments Leagues Coaching Recipes Restaurants Tours Venues Writers "
     "Composers Performers Critics Theory Techniques Styles Materials Standards Testing Regulation "
     "Policy Statistics Law_Firms Real_Estate Accommodation Transportation Sports_and_Recreation "
     "Government Health Business_and_Economy Arts_and_Entertainment Society_and_Culture Maps_and_Views "
     "Travel_and_Tourism Localities Counties Universities Colleges Libraries Places_of_Worship "
     "Hospitals Women's_Groups Children's_Services Arts_&_Crafts Q&A Do-It-Yourself Health_&_Safety",
     "Smith Johnson Baker Carter Miller Walker Harris Clark Lewis Young Allen King Wright Scott Green "
     "Adams Nelson Hill Campbell Mitchell Roberts Phillips Evans Turner Parker Collins Edwards Stewart "
     "Morris Murphy Cook Rogers Morgan Cooper Peterson Reed Bailey Bell Kelly Howard Ward Cox "
     "Richardson Wood Watson Brooks Bennett Gray Hughes Price Sanders Myers Ross Foster O'Brien "
     "McAllister Oakwood Riverside Maple Silverline Bluebird Redstone Greenfield Northstar Lakeview "
     "Highland Westbrook",
     "_Studios|_Band|_Records|_and_Sons|_&_Co.|,_The|_Inc.|_Associates|_Productions|_Gallery|_Design|"
     "_Foundation|_Society|_Club|_Ltd.|_LLC",
     0},
    {"Deutsch", "de|de|de|at|ch", true, true, ".", ",",
     "Informationen über|Bietet|Private Homepage mit|Verein zur Förderung der|Übersicht über|"
     "Anbieter von|Darstellung der|Hersteller von|Online-Magazin für|Seite über",
     "und und der die das mit für von auf im aus über bei nach Informationen Angebote Geschichte "
     "Mitglieder Verein Termine Bilder Kontakt Produkte Leistungen Übersicht Beratung Schulung "
     "Forschung Sammlung Ausstellung Künstler Werke Musik Bücher Veranstaltungen Spielplan "
     "Öffnungszeiten Anfahrt Preise Führungen Gäste Zimmer Küche Straße Größe Grüße Bürger Gemeinde "
     "Landkreis Region Schule Kinder Familie Natur Umwelt Tiere Gärten Wälder Brücken Häuser "
     "Schlösser regionale aktuelle kostenlose private öffentliche große kleine neue alte schöne "
     "historische bekannte deutsche österreichische schweizerische mehrere zahlreiche ausführliche",
     "Kunst Musik Wirtschaft Computer Spiele Gesundheit Zuhause Nachrichten Freizeit Wissen Regional "
     "Wissenschaft Online-Shops Gesellschaft Sport Bücher Filme Fernsehen Literatur Bildung Fotografie "
     "Architektur Theater Tanz Museen Vereine Verbände Unternehmen Dienstleistungen Ärzte "
     "Übersetzungen Fußball Gärten Bäckereien Hörspiele Städte_und_Gemeinden Straßenbahnen "
     "Schlösser_und_Burgen Reisen Essen_und_Trinken Handwerk Religion Politik Geschichte "
     "Kinder_und_Jugendliche Medizin Software Hardware Internet Verkehr Natur Tiere Umwelt Energie "
     "Recht Schule Hochschulen Bibliotheken Veranstaltungen",
     "Müller Schmidt Schneider Fischer Weber Meyer Wagner Becker Schulz Hoffmann Schäfer Koch Bauer "
     "Richter Klein Wolf Schröder Neumann Schwarz Zimmermann Braun Krüger Hofmann Hartmann Lange "
     "Schmitt Werner Krause Meier Lehmann Köhler Jäger Groß Weiß Fuchs Vogel Sonnenberg Rosenthal "
     "Lindenhof Eichwald",
     "_GmbH|_e.V.|_AG|_&_Partner|_Verlag|_Stiftung|_Musikverein|_Gasthof", 14},
    {"Français", "fr|fr|fr|be|ch|ca", true, true, ".", ",",
     "Présentation de|Site officiel de|Informations sur|Association pour la promotion de|Propose|"
     "Offre|Page personnelle consacrée à|Annuaire des|Histoire de|Spécialiste de",
     "et et de de la le les des du pour avec sur dans par en au aux une un informations présentation "
     "histoire membres association activités calendrier photos contact produits services conseils "
     "formation recherche collection exposition artistes œuvres musique livres événements programme "
     "horaires tarifs visites hôtel chambres cuisine région ville commune département école enfants "
     "famille nature environnement animaux jardins forêts châteaux églises théâtre cinéma festival "
     "français régional ancien nouvelle grande petite célèbre privé public gratuit complète détaillée "
     "historique culturelle été hiver fête",
     "Arts Économie Informatique Jeux Santé Maison Actualité Loisirs Références Régional Sciences "
     "Achats Société Sports Musique Cinéma Littérature Éducation Théâtre Danse Photographie "
     "Architecture Bandes_dessinées Châteaux Forêts Bibliothèques Hôtels Pâtisserie Gastronomie "
     "Voyages Associations Entreprises Services Médecine Enfants Histoire Religion Politique Droit "
     "Écoles Universités Musées Événements Festivals Randonnée Vins Artisanat Logiciels Internet "
     "Transports Environnement Animaux",
     "Martin Bernard Dubois Thomas Robert Richard Petit Durand Leroy Moreau Simon Laurent Lefèvre "
     "Michel Garcia David Bertrand Roux Vincent Fournier Morel Girard André Lefebvre Mercier Dupont "
     "Lambert Bonnet François Hélène Céline Élodie Château-Blanc Beaulieu Saint-Étienne Côte-d'Or",
     "_SA|_SARL|_et_Fils|_&_Cie|_Éditions|_Association|_Studio", 12},
    {"Español", "es|es|com.mx|com.ar|cl", true, true, ".", ",",
     "Información sobre|Sitio oficial de|Ofrece|Presenta|Asociación dedicada a|Página personal con|"
     "Directorio de|Historia de|Empresa dedicada a|Catálogo de",
     "y y de de la el los las del para con en por sobre información historia miembros asociación "
     "actividades calendario fotos contacto productos servicios asesoría formación investigación "
     "colección exposición artistas obras música libros eventos programa horarios precios visitas "
     "hotel habitaciones cocina región ciudad municipio provincia escuela niños familia naturaleza "
     "medio ambiente animales jardines montañas iglesias teatro cine festival española regional "
     "antiguo nueva gran pequeña famoso privado público gratis completa detallada histórica cultural "
     "año señor pequeño más también",
     "Artes Negocios Informática Juegos Salud Hogar Noticias Ocio Referencia Regional "
     "Ciencia_y_tecnología Compras Sociedad Deportes Música Cine Literatura Educación Teatro Danza "
     "Fotografía Arquitectura Niños_y_adolescentes Fútbol Cocina Viajes Asociaciones Empresas "
     "Servicios Medicina Historia Religión Política Derecho Escuelas Universidades Museos Eventos "
     "Festivales Turismo Vinos Artesanía Programas Internet Transporte Medio_ambiente Animales Montaña",
     "García Fernández González Rodríguez López Martínez Sánchez Pérez Gómez Martín Jiménez Ruiz "
     "Hernández Díaz Moreno Muñoz Álvarez Romero Alonso Gutiérrez Navarro Torres Domínguez Vázquez "
     "Ramos Gil Ramírez Serrano Blanco Molina Peña Castillo Núñez Ibáñez",
     "_S.A.|_S.L.|_e_Hijos|_y_Cía.", 10},
    {"Italiano", "it", true, true, ".", ",",
     "Sito ufficiale di|Informazioni su|Offre|Presentazione di|Associazione per la promozione di|"
     "Pagina personale con|Elenco di",
     "e e di di la il le dei per con su in da del della informazioni storia soci associazione attività "
     "calendario foto contatti prodotti servizi consulenza formazione ricerca collezione mostra "
     "artisti opere musica libri eventi programma orari prezzi visite albergo camere cucina regione "
     "città comune provincia scuola bambini famiglia natura ambiente animali giardini boschi castelli "
     "chiese teatro cinema festa italiano regionale antico nuova grande piccola famoso privato "
     "pubblico gratuito completa dettagliata storica culturale è più già",
     "Arte Affari Computer Giochi Salute Casa Notizie Tempo_libero Consultazione Regionale Scienza "
     "Acquisti Società Sport Musica Cinema Letteratura Istruzione Teatro Danza Fotografia Architettura "
     "Bambini_e_ragazzi Calcio Cucina Viaggi Associazioni Aziende Servizi Medicina Storia Religione "
     "Politica Diritto Scuole Università Musei Eventi Festival Turismo Artigianato Software Internet "
     "Trasporti Ambiente Animali Città",
     "Rossi Russo Ferrari Esposito Bianchi Romano Colombo Ricci Marino Greco Bruno Gallo Conti "
     "De_Luca Mancini Costa Giordano Rizzo Lombardi Moretti Barbieri Fontana Santoro Mariani Rinaldi "
     "Caruso Ferrara Galli Martini Leone Longo Gentile Martinelli Vitale Lombardo Serra Coppola "
     "De_Santis D'Angelo Marchetti",
     "_S.r.l.|_S.p.A.|_&_Figli", 8},
    {"Polska", "pl|com.pl", true, true, ".", ",",
     "Informacje o|Oficjalna strona|Oferuje|Prezentacja|Stowarzyszenie na rzecz|Strona prywatna z|"
     "Katalog|Historia|Firma zajmująca się",
     "i i w w z na do dla od po o oraz informacje historia członkowie stowarzyszenie działalność "
     "kalendarz zdjęcia kontakt produkty usługi porady szkolenia badania kolekcja wystawa artyści "
     "muzyka książki wydarzenia program godziny ceny zwiedzanie hotel pokoje kuchnia region miasto "
     "gmina powiat szkoła dzieci rodzina przyroda środowisko zwierzęta ogrody lasy zamki kościoły "
     "teatr kino festiwal polski regionalny stary nowa duża mała znany prywatny publiczny bezpłatny "
     "pełna szczegółowa historyczna kulturalna żółty łąka źródło ćwiczenia",
     "Sztuka Biznes Komputery Gry Zdrowie Dom Wiadomości Rekreacja Nauka Zakupy Społeczeństwo Sport "
     "Muzyka Książki Filmy Teatr Edukacja Fotografia Architektura Dzieci_i_młodzież Piłka_nożna "
     "Kuchnia Podróże Stowarzyszenia Firmy Usługi Medycyna Historia Religia Polityka Prawo Szkoły "
     "Uczelnie Muzea Wydarzenia Festiwale Turystyka Rzemiosło Oprogramowanie Internet Transport "
     "Środowisko Zwierzęta Łódź Góry Żeglarstwo Języki Źródła",
     "Nowak Kowalski Wiśniewski Wójcik Kowalczyk Kamiński Lewandowski Zieliński Szymański Woźniak "
     "Dąbrowski Kozłowski Jankowski Mazur Wojciechowski Kwiatkowski Krawczyk Kaczmarek Piotrowski "
     "Grabowski Zając Pawłowski Michalski Król Wieczorek Jabłoński Wróbel Nowakowski Majewski "
     "Olszewski Stępień Małecki Górski Żak",
     "_Sp._z_o.o.|_S.A.|_i_Syn", 8},
    {"Русский", "ru|ru|ru|com.ua|by", true, false, ".", ",",
     "Информация о|Официальный сайт|Предлагает|Описание|Общество любителей|Личная страница с|"
     "Каталог|История|Компания специализируется на",
     "и и в в на с по для от о из при информация история участники организация деятельность "
     "календарь фотографии контакты продукция услуги консультации обучение исследования коллекция "
     "выставка художники музыка книги события программа расписание цены экскурсии гостиница номера "
     "кухня регион город район область школа дети семья природа животные сады леса замки церкви "
     "театр кино фестиваль русский региональный старый новая большая маленькая известный частный "
     "государственный бесплатный полная подробная историческая культурная ещё объём съёмка",
     "Искусство Бизнес Компьютеры Игры Здоровье Дом Новости Отдых Справки Регионы Наука Покупки "
     "Общество Спорт Музыка Литература Кино Театр Образование Фотография Архитектура "
     "Дети_и_подростки Футбол Кулинария Путешествия Организации Компании Услуги Медицина История "
     "Религия Политика Право Школы Университеты Музеи События Фестивали Туризм Ремёсла Программы "
     "Интернет Транспорт Экология Животные Москва Санкт-Петербург Природа",
     "Иванов Смирнов Кузнецов Попов Васильев Петров Соколов Михайлов Новиков Фёдоров Морозов Волков "
     "Алексеев Лебедев Семёнов Егоров Павлов Козлов Степанов Николаев Орлов Андреев Макаров Никитин "
     "Захаров Зайцев Соловьёв Борисов Яковлев Григорьев Романов Воробьёв Сергеев Кузьмин Фролов",
     "_и_партнёры|_и_К°|_групп", 16},
    {"Ελληνικά", "gr|com.gr|gr|cy", true, false, ".", ",",
     "Πληροφορίες για|Επίσημη ιστοσελίδα του|Προσφέρει|Παρουσίαση της|Σύλλογος για|"
     "Προσωπική σελίδα με|Κατάλογος|Ιστορία της",
     "και και σε με για από στο στην του της των τα ο η πληροφορίες ιστορία μέλη σύλλογος "
     "δραστηριότητες ημερολόγιο φωτογραφίες επικοινωνία προϊόντα υπηρεσίες συμβουλές εκπαίδευση "
     "έρευνα συλλογή έκθεση καλλιτέχνες μουσική βιβλία εκδηλώσεις πρόγραμμα τιμές ξενοδοχείο "
     "δωμάτια κουζίνα περιοχή πόλη δήμος σχολείο παιδιά οικογένεια φύση ζώα κήποι νησί θάλασσα "
     "παραλία εκκλησίες θέατρο ελληνικό παραδοσιακό νέο μεγάλο μικρό γνωστό δωρεάν πλήρης ιστορικό "
     "πολιτιστικό",
     "Τέχνες Επιχειρήσεις Υπολογιστές Παιχνίδια Υγεία Σπίτι Ειδήσεις Αναψυχή Αναφορά Περιφερειακά "
     "Επιστήμη Αγορές Κοινωνία Αθλητισμός Μουσική Κινηματογράφος Λογοτεχνία Εκπαίδευση Θέατρο Χορός "
     "Φωτογραφία Αρχιτεκτονική Ποδόσφαιρο Μαγειρική Ταξίδια Σύλλογοι Εταιρείες Υπηρεσίες Ιατρική "
     "Ιστορία Θρησκεία Πολιτική Δίκαιο Σχολεία Πανεπιστήμια Μουσεία Εκδηλώσεις Τουρισμός Νησιά Αθήνα "
     "Θεσσαλονίκη",
     "Παπαδόπουλος Βασιλείου Γεωργίου Νικολάου Παπαδάκης Ιωάννου Κωνσταντίνου Δημητρίου Αθανασίου "
     "Χριστοδούλου Μαυρίδης Αντωνίου Οικονόμου Καραγιάννης Ολύμπια Αιγαίο Ακρόπολη Ερμής Αφροδίτη "
     "Απόλλων Ποσειδών Δελφοί Κρήτη Ρόδος Σαντορίνη",
     "_Α.Ε.|_Ε.Π.Ε.|_και_Υιοί", 5},
    {"Japanese", "jp|co.jp|ne.jp|or.jp", false, false, "。", "、",
     "公式サイト。|個人のホームページ。|専門店。|団体の紹介。|情報サイト。|オンラインショップ。",
     "の の と に を は で から まで や 情報 歴史 会員 団体 活動 予定 写真 連絡先 製品 サービス 相談 "
     "研修 研究 コレクション 展示 作家 作品 音楽 書籍 イベント 番組 営業時間 料金 見学 ホテル 客室 料理 "
     "地域 市 町 村 学校 子供 家族 自然 環境 動物 庭園 森 城 寺 神社 劇場 映画 祭り 日本 伝統 新しい "
     "大きな 小さな 有名な 無料 詳しい 紹介 案内 公式 個人 専門 販売 通販",
     "芸術 ビジネス コンピュータ ゲーム 健康 家庭 ニュース レクリエーション 参考 地域 科学 ショッピング "
     "社会 スポーツ 音楽 映画 文学 教育 演劇 ダンス 写真 建築 アニメ 漫画 サッカー 料理 旅行 団体 企業 "
     "サービス 医療 歴史 宗教 政治 法律 学校 大学 博物館 イベント 祭り 観光 工芸 ソフトウェア "
     "インターネット 交通 環境 動物 東京 大阪 京都",
     "山田 田中 佐藤 鈴木 高橋 伊藤 渡辺 中村 小林 加藤 吉田 山本 松本 井上 木村 林 清水 山口 森 池田 "
     "さくら みどり ひかり あおば ふじ 富士 桜 青葉 朝日 月光",
     "株式会社|堂|屋|会|工房|スタジオ", 12},
    {"Chinese_Simplified", "cn|com.cn|cn|com", false, false, "。", "，",
     "官方网站。|个人主页。|专业公司。|介绍|提供|网上商店。",
     "的 的 和 与 在 为 及 信息 历史 会员 协会 活动 日程 照片 联系 产品 服务 咨询 培训 研究 收藏 展览 "
     "艺术家 作品 音乐 书籍 节目 时间 价格 参观 酒店 客房 美食 地区 城市 县 学校 儿童 家庭 自然 环境 "
     "动物 园林 森林 古城 寺庙 剧院 电影 节日 中国 传统 新 大 小 著名 免费 详细 介绍 官方 个人 专业 "
     "销售 网站 提供 包括",
     "艺术 商业 计算机 游戏 健康 家居 新闻 休闲 参考 地区 科学 购物 社会 体育 音乐 电影 文学 教育 "
     "戏剧 舞蹈 摄影 建筑 动漫 足球 烹饪 旅游 组织 公司 服务 医疗 历史 宗教 政治 法律 学校 大学 "
     "博物馆 活动 节日 工艺 软件 互联网 交通 环境 动物 北京 上海 广东",
     "王 李 张 刘 陈 杨 黄 赵 吴 周 华夏 长城 东方 明珠 天和 金山 龙腾 新兴 海天 宏达 恒通 博雅 中华 晨光",
     "有限公司|集团|工作室|协会|中心", 10},
    {"Korean", "co.kr|kr|or.kr", true, false, ".", ",",
     "공식 홈페이지.|소개합니다.|정보 제공.|개인 홈페이지.|안내.",
     "및 의 에 와 과 을 를 에서 정보 역사 회원 협회 활동 일정 사진 연락처 제품 서비스 상담 교육 연구 "
     "소장품 전시 작가 작품 음악 도서 행사 프로그램 시간 가격 관람 호텔 객실 요리 지역 도시 마을 학교 "
     "어린이 가족 자연 환경 동물 정원 사찰 극장 한국 전통 새로운 큰 작은 유명한 무료 상세한 공식 개인 "
     "전문 소개 안내",
     "예술 비즈니스 컴퓨터 게임 건강 가정 뉴스 레크리에이션 참고 지역 과학 쇼핑 사회 스포츠 음악 영화 "
     "문학 교육 연극 무용 사진 건축 어린이 축구 요리 여행 단체 기업 서비스 의학 역사 종교 정치 법률 "
     "학교 대학교 박물관 행사 축제 관광 공예 소프트웨어 인터넷 교통 환경 동물 서울 부산",
     "김 이 박 최 정 강 조 윤 장 임 한강 남산 한라 백두 무궁화 아리랑 새벽 하늘 푸른 미래",
     "_주식회사|_협회|_연구소", 5},
    {"Arabic", "com|sa|eg|ae|ma", true, false, ".", "،",
     "الموقع الرسمي ل|معلومات عن|تقدم الشركة|صفحة شخصية عن|دليل|يعرض",
     "و و في من على إلى عن مع معلومات تاريخ أعضاء جمعية أنشطة صور اتصال منتجات خدمات استشارات تدريب "
     "بحث مجموعة معرض فنانون أعمال موسيقى كتب فعاليات برنامج مواعيد أسعار زيارات فندق غرف مطبخ منطقة "
     "مدينة مدرسة أطفال عائلة طبيعة بيئة حيوانات حدائق مساجد مسرح عربي تقليدي جديد كبير صغير مشهور "
     "مجاني شامل تفصيلي رسمي شخصي متخصص",
     "فنون أعمال حاسوب ألعاب صحة منزل أخبار ترفيه مراجع إقليمي علوم تسوق مجتمع رياضة موسيقى أفلام أدب "
     "تعليم مسرح تصوير عمارة أطفال كرة_القدم طبخ سفر منظمات شركات خدمات طب تاريخ دين سياسة قانون مدارس "
     "جامعات متاحف فعاليات سياحة حرف برمجيات إنترنت نقل بيئة حيوانات القاهرة الرياض دبي",
     "محمد أحمد علي حسن حسين عمر خالد سعيد يوسف إبراهيم عبدالله فاطمة عائشة مريم الأندلس النيل الفرات "
     "دجلة الشام الخليج القدس بغداد دمشق",
     "_للتجارة|_للخدمات|_وشركاه", 8},
    {"Hebrew", "co.il|org.il|co.il", true, false, ".", ",", "האתר הרשמי של|מידע על|מציעה|דף אישי על|מדריך ל",
     "ו ב של של עם על את מ ל מידע היסטוריה חברים עמותה פעילויות לוח צילומים קשר מוצרים שירותים ייעוץ "
     "הדרכה מחקר אוסף תערוכה אמנים יצירות מוזיקה ספרים אירועים תוכנית שעות מחירים סיורים מלון חדרים "
     "מטבח אזור עיר יישוב ילדים משפחה טבע סביבה גנים תיאטרון ישראלי מסורתי חדש גדול קטן ידוע חינם מלא "
     "מפורט רשמי אישי מקצועי",
     "אמנות עסקים מחשבים משחקים בריאות בית חדשות פנאי עיון אזורי מדע קניות חברה ספורט מוזיקה קולנוע "
     "ספרות חינוך תיאטרון מחול צילום אדריכלות ילדים כדורגל בישול טיולים ארגונים חברות שירותים רפואה "
     "היסטוריה דת פוליטיקה משפט בתי_ספר אוניברסיטאות מוזיאונים אירועים תיירות תוכנה אינטרנט תחבורה "
     "סביבה בעלי_חיים ירושלים תל_אביב חיפה",
     "כהן לוי מזרחי פרץ ביטון דהן אברהם פרידמן כץ יוסף דוד שלום גולן כרמל גליל נגב ירדן חרמון תבור",
     "_בע\"מ|_ושות'|_ובניו", 5},
    {"Hindi", "in|co.in|org.in", true, false, "।", ",",
     "आधिकारिक वेबसाइट|के बारे में जानकारी|प्रदान करता है|व्यक्तिगत पृष्ठ|निर्देशिका",
     "और और का की के में में से पर को लिए साथ जानकारी इतिहास सदस्य संस्था गतिविधियाँ चित्र संपर्क उत्पाद "
     "सेवाएँ सलाह प्रशिक्षण शोध संग्रह प्रदर्शनी कलाकार रचनाएँ संगीत पुस्तकें कार्यक्रम समय मूल्य होटल कमरे "
     "भोजन क्षेत्र शहर गाँव विद्यालय बच्चे परिवार प्रकृति पर्यावरण पशु बगीचे मंदिर भारतीय पारंपरिक नया बड़ा "
     "छोटा प्रसिद्ध निःशुल्क पूर्ण विस्तृत आधिकारिक व्यक्तिगत",
     "कला व्यापार कंप्यूटर खेल स्वास्थ्य घर समाचार मनोरंजन संदर्भ क्षेत्रीय विज्ञान खरीदारी समाज खेलकूद "
     "संगीत फ़िल्म साहित्य शिक्षा नाटक नृत्य फ़ोटोग्राफ़ी वास्तुकला बच्चे क्रिकेट भोजन यात्रा संगठन "
     "कंपनियाँ सेवाएँ चिकित्सा इतिहास धर्म राजनीति क़ानून विद्यालय विश्वविद्यालय संग्रहालय कार्यक्रम पर्यटन "
     "हस्तशिल्प सॉफ़्टवेयर इंटरनेट परिवहन पर्यावरण पशु दिल्ली मुंबई",
     "शर्मा वर्मा गुप्ता सिंह कुमार पटेल यादव जोशी मिश्रा अग्रवाल राम कृष्ण गंगा यमुना हिमालय सरस्वती "
     "लक्ष्मी गणेश",
     "_प्राइवेट_लिमिटेड|_संस्थान|_एंड_संस", 4},
    {"Türkçe", "com.tr|tr|org.tr", true, true, ".", ",",
     "Resmi web sitesi.|Hakkında bilgiler:|Sunuyor:|Kişisel sayfa:|Rehber:",
     "ve ve ile için bir bu da de olan hakkında bilgi tarih üyeler dernek etkinlikler takvim "
     "fotoğraflar iletişim ürünler hizmetler danışmanlık eğitim araştırma koleksiyon sergi "
     "sanatçılar eserler müzik kitaplar program saatler fiyatlar otel odalar mutfak bölge şehir "
     "ilçe okul çocuklar aile doğa çevre hayvanlar bahçeler camiler tiyatro Türk geleneksel yeni "
     "büyük küçük ünlü ücretsiz ayrıntılı resmi kişisel özel güzel çalışmalar",
     "Sanat İş_Dünyası Bilgisayar Oyunlar Sağlık Ev Haberler Eğlence Başvuru Bölgesel Bilim "
     "Alışveriş Toplum Spor Müzik Sinema Edebiyat Eğitim Tiyatro Dans Fotoğrafçılık Mimarlık "
     "Çocuklar Futbol Yemek Seyahat Dernekler Şirketler Hizmetler Tıp Tarih Din Siyaset Hukuk "
     "Okullar Üniversiteler Müzeler Etkinlikler Turizm El_Sanatları Yazılım İnternet Ulaşım Çevre "
     "Hayvanlar İstanbul Ankara İzmir",
     "Yılmaz Kaya Demir Şahin Çelik Yıldız Yıldırım Öztürk Aydın Özdemir Arslan Doğan Kılıç Aslan "
     "Çetin Kara Koç Kurt Özkan Şimşek Boğaziçi Anadolu Ege Karadeniz Kapadokya Çağlayan Güneş",
     "_Ltd._Şti.|_A.Ş.|_Derneği", 6},
    {"Tiếng_Việt", "vn|com.vn", true, true, ".", ",",
     "Trang web chính thức của|Thông tin về|Cung cấp|Trang cá nhân về|Danh bạ",
     "và và của cho với trong về từ các những một thông tin lịch sử thành viên hội hoạt động ảnh "
     "liên hệ sản phẩm dịch vụ tư vấn đào tạo nghiên cứu bộ sưu tập triển lãm nghệ sĩ tác phẩm âm "
     "nhạc sách sự kiện chương trình giờ giá khách sạn phòng ẩm thực khu vực thành phố huyện trường "
     "trẻ em gia đình thiên nhiên môi trường động vật vườn chùa nhà hát Việt Nam truyền thống mới "
     "lớn nhỏ nổi tiếng miễn phí chi tiết chính thức cá nhân",
     "Nghệ_thuật Kinh_doanh Máy_tính Trò_chơi Sức_khỏe Nhà_cửa Tin_tức Giải_trí Tham_khảo Khu_vực "
     "Khoa_học Mua_sắm Xã_hội Thể_thao Âm_nhạc Điện_ảnh Văn_học Giáo_dục Sân_khấu Múa Nhiếp_ảnh "
     "Kiến_trúc Trẻ_em Bóng_đá Ẩm_thực Du_lịch Tổ_chức Công_ty Dịch_vụ Y_tế Lịch_sử Tôn_giáo "
     "Chính_trị Pháp_luật Trường_học Đại_học Bảo_tàng Sự_kiện Thủ_công Phần_mềm Internet Giao_thông "
     "Môi_trường Động_vật Hà_Nội Thành_phố_Hồ_Chí_Minh",
     "Nguyễn Trần Lê Phạm Hoàng Huỳnh Phan Vũ Võ Đặng Bùi Đỗ Hồ Ngô Dương Lý Hoa_Sen Sông_Hồng "
     "Bến_Thành Hạ_Long Phượng_Hoàng Trường_Sơn",
     "_TNHH|_JSC|_và_Cộng_sự", 5},
};

// One first-level English category with a relative size and its second-level names. kTopLevels
// holds fifteen, listed alphabetically, which the array comment calls dump order. children follows
// the same rule as LangText::cats: split on ' ', with '_' for spaces. The weights here are on
// their own scale, separate from LangText::weight.
struct TopLevel {
    // A single path component directly under Top, with '_' for spaces (Kids_and_Teens). No entry
    // is World, because that branch is added after these. Each name appears once in kTopLevels.
    // Arts, Computers, Games and Health also appear as children of Kids_and_Teens, so a component
    // is only unambiguous together with its parent.
    const char* name;
    // The fifteen weights sum to 87. Taking each share as weight over that total, Regional at 20
    // gets about 23% of the non-World part, Business at 10 about 11.5%, and News at 1 about 1.1%.
    // Raising one weight shrinks the share of every other entry. Regional alone outweighs any two
    // of the others combined.
    unsigned weight;      // share of the non-World part of the tree
    // Lists range from 10 entries in Regional to 32 in Business, so the next level's breadth
    // varies a lot between branches. Entries keep hyphens (Coin-Op, E-Books, Pre-School) and
    // commas (Yard,_Deck,_and_Table_Games; Gay,_Lesbian,_and_Bisexual), and some contain
    // apostrophes (Men's_Health, Women's_Health). No children list contains '&', '<' or '>'.
    const char* children; // ' ' list of second-level categories
};

// The English top level, in dump order. Top/World is appended by the
// generator after these and takes its own fixed share.
inline constexpr TopLevel kTopLevels[] = {
    {"Arts", 9,
     "Animation Architecture Art_History Bodyart Classical_Studies Comics Crafts Costumes Dance "
     "Design Digital Education Entertainment Genres Graphic_Design Humanities Illustration "
     "Literature Magazines_and_E-zines Movies Music Myths_and_Folktales Native_and_Tribal "
     "Online_Writing Performing_Arts Photography Radio Television Theatre Visual_Arts "
     "Writers_Resources"},
    {"Business", 10,
     "Accounting Agriculture_and_Forestry Arts_and_Entertainment Automotive "
     "Biotechnology_and_Pharmaceuticals Business_Services Chemicals Construction_and_Maintenance "
     "Consumer_Goods_and_Services E-Commerce Education_and_Training Electronics_and_Electrical "
     "Employment Energy Financial_Services Food_and_Related_Products Healthcare Hospitality "
     "Human_Resources Industrial_Goods_and_Services Information_Technology Investing "
     "Marketing_and_Advertising Materials Mining_and_Drilling Publishing_and_Printing Real_Estate "
     "Retail_Trade Small_Business Telecommunications Textiles_and_Nonwovens "
     "Transportation_and_Logistics"},
    {"Computers", 6,
     "Algorithms Artificial_Intelligence CAD_and_CAM Computer_Science Consultants Data_Formats "
     "Data_Communications Desktop_Publishing E-Books Emulators Graphics Hardware History Internet "
     "Mobile_Computing Multimedia Open_Source Programming Robotics Security Software Systems Usenet"},
    {"Games", 3,
     "Board_Games Card_Games Coin-Op Computer_Games Dice Gambling Hand-Eye_Coordination Miniatures "
     "Online Paper_and_Pencil Puzzles Roleplaying Trading_Card_Games Video_Games Word_Games "
     "Yard,_Deck,_and_Table_Games"},
    {"Health", 4,
     "Addictions Aging Alternative Animal Beauty Child_Health Conditions_and_Diseases Dentistry "
     "Disabilities Education Fitness Medicine Men's_Health Mental_Health Nursing Nutrition Pharmacy "
     "Professions Public_Health_and_Safety Reproductive_Health Senior_Health Teen_Health "
     "Women's_Health"},
    {"Home", 2,
     "Apartment_Living Consumer_Information Cooking Do-It-Yourself Emergency_Preparation Family "
     "Gardening Home_Buyers Home_Improvement Homemaking Moving_and_Relocating Personal_Finance "
     "Personal_Organization Urban_Living"},
    {"Kids_and_Teens", 2,
     "Arts Computers Entertainment Games Health International People_and_Society Pre-School "
     "School_Time Sports_and_Hobbies Teen_Life"},
    {"News", 1,
     "Alternative_Media Breaking_News Business Colleges_and_Universities Current_Events "
     "Magazines_and_E-zines Media Newspapers Newsreaders Online_Archives Radio Satire Television "
     "Weather Weblogs"},
    {"Recreation", 5,
     "Animals Antiques Audio Autos Aviation Birding Boating Camps Climbing Collecting Food Gardens "
     "Genealogy Guns Humor Knives Models Motorcycles Outdoors Pets Radio Roads_and_Highways "
     "Scouting Theme_Parks Travel"},
    {"Reference", 3,
     "Almanacs Archives Ask_an_Expert Bibliography Biography Dictionaries Directories Education "
     "Encyclopedias Flags Journals Knots Libraries Maps Museums Quotations Thesauri Time "
     "Units_of_Measurement World_Records"},
    {"Regional", 20,
     "Africa Asia Caribbean Central_America Europe Middle_East North_America Oceania "
     "Polar_Regions South_America"},
    {"Science", 4,
     "Agriculture Anomalies_and_Alternative_Science Astronomy Biology Chemistry Conferences "
     "Earth_Sciences Educational_Resources Employment Environment History_of_Science "
     "Instruments_and_Supplies Math Physics Science_in_Society Social_Sciences Technology"},
    {"Shopping", 5,
     "Antiques_and_Collectibles Children Clothing Consumer_Electronics Crafts Entertainment "
     "Flowers Food General_Merchandise Gifts Health Home_and_Garden Jewelry Music Niche "
     "Office_Products Pets Publications Recreation Sports Tobacco Toys_and_Games Travel Vehicles"},
    {"Society", 9,
     "Activism Advice Crime Death Disabled Ethnicity Folklore Future Gay,_Lesbian,_and_Bisexual "
     "Genealogy Government History Holidays Law Lifestyle_Choices Military Organizations Paranormal "
     "People Philanthropy Philosophy Politics Religion_and_Spirituality Relationships Subcultures "
     "Work"},
    {"Sports", 4,
     "Baseball Basketball Bowling Boxing Cricket Cycling Equestrian Fencing Football Golf "
     "Gymnastics Hockey Martial_Arts Motorsports Running Sailing Skateboarding Skiing Soccer "
     "Swimming Tennis Track_and_Field Volleyball Water_Sports Winter_Sports Wrestling"},
};

// ASCII pieces for host names, editor names and URL paths.
inline constexpr const char* kHostSyllables =
    "al be co da el fa go ha in jo ka li mo nu or pa ra si to un va wo ze net web soft art info tech "
    "media music book shop home club star sun moon sky blue green red city land world link data "
    "kel var tron max nova terra aqua sol ver mar bel port view line point works zone hub";

// ASCII tokens for URL path segments, split on ' '. They mix directory-like words, the language
// codes en, de and fr, file names with extensions (index.html, main.php, default.asp, page.cfm),
// all-digit tokens, and '~'-prefixed user directories. Every character is a letter, a digit, '.'
// or '~', all unreserved in URLs, so no token needs percent-encoding. Unlike the LangText lists,
// no token uses '_' for a space.
inline constexpr const char* kPathWords =
    "index.html index.htm about home en de fr products gallery music news archive 2003 2004 2005 "
    "members pages info links contact history shop catalog photos docs people events projects "
    "main.php default.asp page.cfm site club team ~jsmith ~mueller ~web users hp";

// Pre-escaped XML fragments that show up now and then in titles and
// descriptions: the five predefined entities and numeric references,
// decimal and hex, including references to markup characters themselves.
inline constexpr const char* kMarkupBits =
    "&amp;|R&amp;D|AT&amp;T|Q&amp;A|&quot;The Best&quot;|&quot;official&quot;|"
    "&lt;b&gt;new&lt;/b&gt;|&lt;br&gt;|it&apos;s|&apos;classic&apos;|caf&#233;|r&#233;sum&#233;|"
    "&#169; 2004|&#8364;10|&#x4E2D;&#x6587;|&#x263A;|na&#xEF;ve|5 &gt; 3|&lt;3|Smith &amp; Sons|"
    "&#38;|&#60;tag&#62;|&#x26;amp;|fa&#xE7;ade|&#x1F600;";

} // namespace gen_vocab
