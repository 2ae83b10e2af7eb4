/*
 * Three interchangeable business profiles supply a dataset generator with record counts,
 * production settings and Italian-language texts through one abstract interface. A caller holds a
 * seeded random source, asks a shape how much to make and how lots feed each other, then requests
 * names, lot numbers, document numbers and notes one record at a time, passing the random source
 * in. Shapes hold no data of their own, so what varies lives in the arguments and in the random
 * engine. Because texts may consume draws from that single engine, the order and number of calls
 * decide what a seed produces.
 */
#pragma once

// The two kinds of business the dataset generator can write. "plain" is the
// generator's first shape: numbered names ("Fornitore 007 S.p.A.", "Materia
// prima 0042"), short fixed texts and lineages a few lots wide. "kitchen" is
// a real kitchen's years: names from word lists with accents, apostrophes and
// shared words, longer texts drawn from many, each supplier with its own lot
// and document numbers (some carry dates), four times the suppliers, many
// more customers, and staples bought in large lots whose lots go into
// hundreds of batches, through semi-finished products made of other
// semi-finished ones: a raw lot with hundreds of descendant lots.
// "wholesale" is a distributor's years: long names with accents, quotes and
// punctuation, hundreds of suppliers and of customers, quantities weighed in
// eighths and counted in thirds (ties when rounded to two decimals), and
// documents and temperature readings crowded into the first years, when
// paper and probes were kept most thoroughly.

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace quorbel::bench {

// Portable draws: the standard distributions differ between libraries.
class Random {
public:
    // The standard fixes the output sequence of mt19937_64 for a given seed, so the raw 64-bit
    // values agree between standard libraries. The methods below turn those values into numbers
    // with their own arithmetic and share this one engine, so each call moves the stream on for
    // the calls after it.
    explicit Random(std::uint64_t seed)
        : m_engine(seed)
    {
    }
    // Both ends are included, and high must not be below low: with high equal to low - 1 the span
    // is zero and the remainder divides by zero. Equal ends are fine and return that value, still
    // using up one draw.
    int between(int low, int high)
    {
        // The span is counted in 64 bits: the whole int range overflows int.
        auto const span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low + 1);
        // The addition is done in 64 bits because the offset alone may exceed an int, though the
        // sum lies between low and high again. For low 1 and high 4 the span is 4, so an engine
        // value of 10 leaves 2 and gives 3.
        return static_cast<int>(low + static_cast<std::int64_t>(m_engine() % span));
    }
    double real(double low, double high)
    {
        // A double holds 53 significant bits, so the shift drops the 11 lowest of the 64 and the
        // rest converts exactly. Multiplying by two to the power of minus 53 gives a fraction from
        // 0 up to but never reaching 1, which is then stretched over the distance from low to
        // high.
        return low + (high - low) * static_cast<double>(m_engine() >> 11) * 0x1.0p-53;
    }
    // With a p of 0 or less this is never true and with 1 or more it is always true, since the
    // drawn number is at least 0 and below 1. A draw is used up in either case, so changing p does
    // not shift the draws that follow.
    bool chance(double p) { return real(0, 1) < p; }
    // Skewed toward 0: a few items are much more popular than the rest.
    int skewed(int count) { return std::min(count - 1, static_cast<int>(count * real(0, 1) * real(0, 1))); }
    // Gives back a reference into the array handed in, so that array has to outlive the use of the
    // result. Each call costs one draw, and an empty array is not allowed because it would ask
    // between() for a range with no values.
    template <class T, std::size_t N>
    T const& pick(std::array<T, N> const& from)
    {
        // The index is the raw draw modulo N, so adding or removing a word changes which entries
        // the same draws select, and reordering changes the texts they yield. Editing a word list
        // therefore alters the dataset a seed gives.
        return from[static_cast<std::size_t>(between(0, static_cast<int>(N) - 1))];
    }

private:
    std::mt19937_64 m_engine;
};

// How many of each record: registries as they are, flows over five years
// (more years bring proportionally more).
struct Counts {
    // The shapes fill this with designated initializers, which C++ requires in declaration order.
    // A member moved here must move in all three counts() bodies too, and one left out there
    // becomes 0 without an error.
    int suppliers, customers, bought_foods, semi_foods, finished_foods, storage_units;
    int deliveries, batches, sales, quality_controls, recalls, temperature_readings, temperature_incidents,
        sanitization_logs, maintenance_logs, documents;
};

// How deep production reaches. Staples are the first bought foods; a recipe
// takes one in a place with `staple_chance`, and a staple lot holds
// `staple_lots` times what a batch takes of it. A finished product's recipe
// takes a semi-finished product in its first `semi_components` places with
// `semi_chance`; a semi-finished one takes an earlier one first and, with the
// same chance, in its first `semi_in_semi` places; each takes `semi_share` of
// that product's lot per lot made.
struct Lineage {
    // Staples are identified by position alone, as the first so many bought foods. 0 means there
    // are none, as in the plain shape, which also sets the chance to 0.
    int staples;
    double staple_chance, staple_lots;
    int semi_components, semi_in_semi;
    // A chance is a fraction from 0 to 1, and the share is a fraction of one lot. At a share of
    // 0.3, three lots made take 0.9 of a semi-finished lot; at 0.08, twelve take 0.96, so a
    // smaller share spreads one lot over more descendants.
    double semi_chance, semi_share;
    int semi_lot_low, semi_lot_high;
};

// The day of a text: the day's number from the first day and its date.
struct Day {
    // The kitchen shape takes this modulo 365 and adds 1, which gives three-digit day numbers from
    // 001 to 365 as long as the value is not negative.
    int number;
    // Read by fixed positions: characters 0 to 3 are the year, 5 and 6 the month, 8 and 9 the day,
    // with one separator after the year and one after the month. The text needs all ten
    // characters, because substr throws when its start lies past the end and silently shortens
    // when the text runs out.
    std::string iso;
};

// Methods are const and randomness comes in as an argument, so one shape object can serve several
// random streams without mixing them. The pure virtual methods must be written by each shape,
// while the last three have defaults that only the wholesale shape replaces.
class Shape {
public:
    // Lets a shape be destroyed through a pointer to this base class.
    virtual ~Shape() = default;
    virtual Counts counts() const = 0;
    virtual Lineage lineage() const = 0;
    virtual std::string supplier(int number, Random&) const = 0;
    virtual std::string customer(int number, Random&) const = 0;
    // Where a company of the type ("supplier", "customer") is.
    virtual std::string city(std::string const& company_type, Random&) const = 0;
    // number counts from 1 among the foods of the kind.
    virtual std::string bought_food(int number, Random&) const = 0;
    virtual std::string semi_finished(int number, Random&) const = 0;
    virtual std::string finished(int number, Random&) const = 0;
    virtual std::string description(std::string const& name, Random&) const = 0;
    // serial is unique among lots.
    virtual std::string supplier_lot(std::size_t supplier, std::size_t serial, Day const&, Random&) const = 0;
    // There is no random source here, so the same supplier, index and day give the same number
    // each time. The index counts from 0, and the shapes print it plus 1.
    virtual std::string delivery_number(std::size_t supplier, int index, Day const&) const = 0;
    virtual std::string sale_number(int index, Day const&, Random&) const = 0;
    virtual std::string refusal(Random&) const = 0;
    virtual std::string damage(Random&) const = 0;
    virtual std::string control_notes(Random&) const = 0;
    virtual std::string control_finding(Random&) const = 0;
    // A quantity as the business writes it down: `raw` to 1/`per_unit`.
    virtual double quantity(double raw, int per_unit) const { return std::round(raw * per_unit) / per_unit; }
    // What one sale's item takes, never nothing.
    virtual double sold(double raw) const { return std::round(raw * 100) / 100 + 0.01; }
    // Whether documents and temperature readings crowd the first years
    // (their share done by a share of the days is its square root) rather
    // than coming evenly.
    virtual bool old_years_dense() const { return false; }
};

// None of these overrides touches the random source, so asking for plain texts leaves the stream
// where it was. Everything is worked out from the arguments, which makes the texts independent of
// the seed and of the order of calls.
class PlainShape final : public Shape {
public:
    Counts counts() const override
    {
        return { .suppliers = 60,
                 .customers = 90,
                 .bought_foods = 2400,
                 .semi_foods = 150,
                 .finished_foods = 450,
                 .storage_units = 20,
                 .deliveries = 60'000,
                 .batches = 40'000,
                 .sales = 120'000,
                 .quality_controls = 3'000,
                 .recalls = 15,
                 .temperature_readings = 5'000,
                 .temperature_incidents = 60,
                 .sanitization_logs = 3'000,
                 .maintenance_logs = 600,
                 .documents = 2'500 };
    }
    Lineage lineage() const override
    {
        // With no staples and a staple chance of 0, the multiplier of 1 has nothing to enlarge.
        // Lineage width then comes from the semi-finished settings alone: up to two places in a
        // finished product, and just the first place in a semi-finished one.
        return { .staples = 0,
                 .staple_chance = 0,
                 .staple_lots = 1,
                 .semi_components = 2,
                 .semi_in_semi = 1,
                 .semi_chance = 0.6,
                 .semi_share = 0.3,
                 .semi_lot_low = 10,
                 .semi_lot_high = 60 };
    }
    // The width is a minimum and not a limit: 7 becomes 007, while 1000 would be printed in full,
    // so distinct numbers keep distinct names.
    std::string supplier(int number, Random&) const override { return fmt::format("Fornitore {:03} S.p.A.", number); }
    std::string customer(int number, Random&) const override { return fmt::format("Cliente {:03}", number); }
    std::string city(std::string const& company_type, Random&) const override
    {
        // The comparison is exact and everything other than "supplier" falls to the second city, a
        // misspelt type included.
        return company_type == "supplier" ? "Modena" : "Bologna";
    }
    std::string bought_food(int number, Random&) const override { return fmt::format("Materia prima {:04}", number); }
    std::string semi_finished(int number, Random&) const override { return fmt::format("Semilavorato {:03}", number); }
    std::string finished(int number, Random&) const override { return fmt::format("Prodotto {:03}", number); }
    std::string description(std::string const& name, Random&) const override { return "Descrizione di " + name; }
    std::string supplier_lot(std::size_t supplier, std::size_t serial, Day const&, Random&) const override
    {
        // The letter repeats every 26 suppliers, so 1 and 27 both get B, and it is the serial that
        // keeps lots apart. Supplier 27 with serial 42 gives B0000042.
        return fmt::format("{}{:07}", static_cast<char>('A' + supplier % 26), serial);
    }
    std::string delivery_number(std::size_t, int index, Day const& day) const override
    {
        return fmt::format("DDT-{}/{}", index + 1, day.iso.substr(0, 4));
    }
    std::string sale_number(int index, Day const&, Random&) const override { return fmt::format("V-{}", index + 1); }
    std::string refusal(Random&) const override { return "Merce non conforme"; }
    std::string damage(Random&) const override { return "Confezioni danneggiate"; }
    std::string control_notes(Random&) const override { return "Controllo periodico"; }
    std::string control_finding(Random&) const override { return "Alterazione visiva"; }
};

// Most texts here are drawn from the word lists at the end of the class, so calls use up draws,
// and how many can depend on the number passed. The number modulo a small constant picks the
// sentence form, which spreads the forms evenly over consecutive numbers.
class KitchenShape final : public Shape {
public:
    Counts counts() const override
    {
        return { .suppliers = 240,
                 .customers = 1'400,
                 .bought_foods = 1'900,
                 .semi_foods = 260,
                 .finished_foods = 640,
                 .storage_units = 32,
                 .deliveries = 55'000,
                 .batches = 46'000,
                 .sales = 140'000,
                 .quality_controls = 4'200,
                 .recalls = 20,
                 .temperature_readings = 7'000,
                 .temperature_incidents = 80,
                 .sanitization_logs = 3'600,
                 .maintenance_logs = 800,
                 .documents = 3'200 };
    }
    Lineage lineage() const override
    {
        // A staple lot holds forty times what one batch takes, and a recipe place is given to a
        // staple a quarter of the time, so one raw lot can feed many batches. The share of 0.08
        // then lets each semi-finished lot go on into a dozen or so lots, and two places for
        // semi-finished products inside others multiply the reach again.
        return { .staples = 12,
                 .staple_chance = 0.25,
                 .staple_lots = 40,
                 .semi_components = 2,
                 .semi_in_semi = 2,
                 .semi_chance = 0.75,
                 .semi_share = 0.08,
                 .semi_lot_low = 60,
                 .semi_lot_high = 240 };
    }

    std::string supplier(int number, Random& random) const override
    {
        // Trade and surname are drawn before the form is known, so every supplier uses at least
        // two draws even where a form leaves one of them out. Forms with a place take one more and
        // the farm form takes two more, so the total depends on the number.
        auto const& trade = random.pick(kTrades);
        auto const& surname = random.pick(kSurnames);
        // Number 7 leaves 2 and becomes a farm with a place and an owner; number 10 leaves 0 and
        // becomes a family firm. The number itself is not printed, so two suppliers can end up
        // with the same name and a name cannot serve as a key.
        switch (number % 5) {
        case 0:
            return fmt::format("{} {} & Figli S.n.c.", trade, surname);
        case 1:
            return fmt::format("{} {} S.r.l.", trade, random.pick(kPlaces));
        case 2:
            return fmt::format("Società Agricola {} di {} {}", random.pick(kPlaces), random.pick(kFirstNames), surname);
        case 3:
            return fmt::format("{} {} Soc. Coop. a r.l.", trade, random.pick(kPlaces));
        default:
            return fmt::format("{} {} S.p.A.", surname, trade);
        }
    }
    std::string customer(int number, Random& random) const override
    {
        // All three words are drawn up front and no form draws again, so each customer costs
        // exactly three draws. Changing or adding a form that uses only these words leaves the
        // texts of later records as they were.
        auto const& place = random.pick(kPlaces);
        auto const& first = random.pick(kFirstNames);
        auto const& surname = random.pick(kSurnames);
        // Names are bound to repeat: 1,400 consecutive numbers reach each of the eight forms 175
        // times, and the form holding only a first name has just 24 possible results.
        switch (number % 8) {
        case 0:
            return fmt::format("Ristorante {} di {} {}", place, first, surname);
        case 1:
            return fmt::format("Trattoria Da {}", first);
        case 2:
            return fmt::format("Bar Caffè {} S.n.c.", place);
        case 3:
            return fmt::format("Hotel {} ***", place);
        case 4:
            return fmt::format("Mensa scolastica di {}", place);
        case 5:
            return fmt::format("Pasticceria {} di {} {}", surname, first, surname);
        case 6:
            return fmt::format("Agriturismo L'Olmo di {}", place);
        default:
            return fmt::format("{} {}", first, surname);
        }
    }
    // The company type is ignored, so suppliers and customers are spread over the same places. The
    // place is a fresh draw and need not match the one inside the company's name.
    std::string city(std::string const&, Random& random) const override { return random.pick(kPlaces); }
    std::string bought_food(int, Random& random) const override
    {
        // The food's number is left out of the name. Ingredient, quality and pack are drawn
        // independently, so the same full name can come up for different foods.
        auto const& base = random.pick(kIngredients);
        auto const& quality = random.pick(kQualities);
        auto const& pack = random.pick(kPacks);
        // The first character of an empty C string is its terminator, which counts as false. Such
        // a quality takes the shorter form, which avoids a doubled space before the dash.
        return quality[0] ? fmt::format("{} {} — {}", base, quality, pack) : fmt::format("{} — {}", base, pack);
    }
    std::string semi_finished(int number, Random& random) const override
    {
        // The number makes each name distinct. Twenty preparations and six lines allow only 120
        // pairs, fewer than the 260 semi-finished foods this shape asks for.
        return fmt::format("{} ({} {})", random.pick(kPreparations), random.pick(kLines), number);
    }
    std::string finished(int, Random& random) const override
    {
        // The number is dropped here, and 24 dishes in 8 portions make 192 names for 640 finished
        // foods, so several foods must share a name.
        return fmt::format("{} — {}", random.pick(kDishes), random.pick(kPortions));
    }
    std::string description(std::string const& name, Random& random) const override
    {
        auto text = fmt::format("{}. {}", name, random.pick(kKeeping));
        // The number of remarks is drawn once, when the loop starts, and each remark is then drawn
        // on its own, so the same sentence may appear twice in one text. A description costs
        // between three and six draws: one for the storage advice, one for the count and one for
        // each remark.
        for (int n = random.between(1, 4); n > 0; --n)
            text += fmt::format(" {}", random.pick(kRemarks));
        return text;
    }
    std::string supplier_lot(std::size_t supplier, std::size_t serial, Day const& day, Random& random) const override
    {
        auto const yy = day.iso.substr(2, 2);
        // Day, month and two-digit year run together as six digits, the order used by the dotted
        // lot form below.
        auto const dmy = day.iso.substr(8, 2) + day.iso.substr(5, 2) + yy;
        // The remainder ties a supplier to one style for all its lots, and each style prints the
        // whole serial, which is what keeps the numbers unique. Suppliers 2 and 8 both write the
        // plain "lotto" style.
        switch (supplier % 6) {
        case 0:
            // Day numbers 0, 364 and 365 give 001, 365 and 001 again. The value runs from the
            // dataset's first day, not from the first of January.
            return fmt::format("L{}{:03}-{:06}", yy, day.number % 365 + 1, serial);
        case 1:
            return fmt::format("{}/{:07}", day.iso.substr(0, 4), serial);
        case 2:
            return fmt::format("lotto {}", serial);
        case 3:
            // The first letter is random for each lot and the second is fixed by the supplier.
            // Supplier 27 leaves 3 here and 1 modulo 26, so serial 42 reads as any letter, then
            // B000042, a dash and the year. This is the only style that uses a draw.
            return fmt::format("{}{}{:06}-{}", static_cast<char>('A' + random.between(0, 25)),
                               static_cast<char>('A' + supplier % 26), serial, yy);
        case 4:
            return fmt::format("{}.{}", dmy, serial);
        default:
            return fmt::format("P{:08}X", serial);
        }
    }
    std::string delivery_number(std::size_t supplier, int index, Day const& day) const override
    {
        auto const shown = day.iso.substr(8, 2) + "/" + day.iso.substr(5, 2) + "/" + day.iso.substr(0, 4);
        // The same remainder as in supplier_lot() is used, so a supplier's lot style and document
        // style always go together: remainder 2 means "lotto" lots and documents written as
        // number, slash and two-digit year. Some styles carry no date at all, and the last is a
        // bare number.
        switch (supplier % 6) {
        case 0:
            return fmt::format("DDT {} del {}", index + 1, shown);
        case 1:
            return fmt::format("FT/{}/{:06}", day.iso.substr(0, 4), index + 1);
        case 2:
            return fmt::format("{}/{}", index + 1, day.iso.substr(2, 2));
        case 3:
            return fmt::format("Bolla n. {}", index + 1);
        case 4:
            return fmt::format("DT-{}{}{}-{}", day.iso.substr(0, 4), day.iso.substr(5, 2), day.iso.substr(8, 2),
                               index + 1);
        default:
            return fmt::format("{}", index + 1);
        }
    }
    std::string sale_number(int index, Day const& day, Random& random) const override
    {
        // Ten equally likely values split the sales into kinds: 0 to 6 give seven in ten, 7 and 8
        // give two in ten, and 9 gives one in ten. The kind is drawn for each sale, so
        // neighbouring indexes can have different forms.
        int const kind = random.between(0, 9);
        if (kind < 7)
            return fmt::format("SC {}-{:06}", day.iso.substr(2, 2), index + 1);
        if (kind < 9)
            return fmt::format("Fatt. {}/{}", index + 1, day.iso.substr(0, 4));
        // Receipt numbers start over after 10,000: index 9,999 prints 10000 and index 10,000
        // prints 1. The same receipt text can thus belong to several sales, unlike the two forms
        // above, which print the full index.
        return fmt::format("Scontrino n. {}", index % 10'000 + 1);
    }
    std::string refusal(Random& random) const override { return random.pick(kRefusals); }
    std::string damage(Random& random) const override { return random.pick(kDamages); }
    std::string control_notes(Random& random) const override
    {
        std::string text = random.pick(kControlNotes);
        // Zero, one or two remarks follow, taken from the same list as the product descriptions,
        // so notes and descriptions share whole sentences.
        for (int n = random.between(0, 2); n > 0; --n)
            text += fmt::format(" {}", random.pick(kRemarks));
        return text;
    }
    std::string control_finding(Random& random) const override { return random.pick(kFindings); }

private:
    // The length is written out at each list and must match its entries. Too many entries fail to
    // compile, but too few compile and leave null pointers at the end, which pick() would hand to
    // a formatter or a std::string. The lists can stand below the methods that use them because
    // member bodies are compiled as if after the whole class.
    template <std::size_t N>
    using Words = std::array<char const*, N>;
    static constexpr Words<14> kTrades {
        "Caseificio",   "Salumificio", "Molino",    "Frantoio",  "Pastificio",
        "Torrefazione", "Ortofrutta",  "Ittica",    "Panificio", "Distribuzione Alimentare",
        "Cantina",      "Macelleria",  "Dolciaria", "Conserve"
    };
    // Some words occur in more than one list: Ferrara is a surname here and also a place below, so
    // one word can match companies for different reasons. Entries with a space or an apostrophe
    // are single items and are inserted whole.
    static constexpr Words<30> kSurnames { "Rossi",   "Bianchi",  "Ferrari", "Esposito", "Romano",  "Colombo",
                                           "Ricci",   "Marino",   "Greco",   "Bruno",    "Gallo",   "Conti",
                                           "De Luca", "Mancini",  "Costa",   "Giordano", "Rizzo",   "Lombardi",
                                           "Moretti", "Barbieri", "Fontana", "Santoro",  "Mariani", "Rinaldi",
                                           "Caruso",  "Ferrara",  "Galli",   "Martini",  "Leone",   "D'Angelo" };
    static constexpr Words<24> kFirstNames { "Mario",     "Giulia",  "Nicolò",   "Luca",   "Chiara",  "Giuseppe",
                                             "Francesca", "Andrea",  "Sara",     "Marco",  "Elena",   "Paolo",
                                             "Anna",      "Stefano", "Federica", "Davide", "Martina", "Simone",
                                             "Alessia",   "Lorenzo", "Ilaria",   "Matteo", "Noemi",   "Gianluca" };
    static constexpr Words<26> kPlaces { "Forlì",
                                         "Cantù",
                                         "Canicattì",
                                         "Paternò",
                                         "Città di Castello",
                                         "Sant'Agata",
                                         "Bologna",
                                         "Modena",
                                         "Reggio Emilia",
                                         "Parma",
                                         "Piacenza",
                                         "Ferrara",
                                         "Ravenna",
                                         "Cesena",
                                         "Rimini",
                                         "Imola",
                                         "Carpi",
                                         "Sassuolo",
                                         "Faenza",
                                         "Lugo",
                                         "Mirandola",
                                         "Vignola",
                                         "Pavullo nel Frignano",
                                         "Castel San Pietro Terme",
                                         "Salsomaggiore",
                                         "Santa Maria Capua Vetere" };
    // Words from this list reach fmt as arguments and not as the format string, so percent signs,
    // quotes and even braces in them would be printed as they stand.
    static constexpr Words<48> kIngredients { "Farina di grano tenero tipo 00",
                                              "Farina di semola rimacinata",
                                              "Zucchero semolato",
                                              "Sale marino integrale",
                                              "Olio extravergine d'oliva",
                                              "Burro di centrifuga",
                                              "Latte intero fresco",
                                              "Panna fresca 35%",
                                              "Uova fresche categoria A",
                                              "Mozzarella fior di latte",
                                              "Parmigiano Reggiano DOP 24 mesi",
                                              "Pomodoro pelato San Marzano",
                                              "Caffè in grani",
                                              "Cacao amaro in polvere",
                                              "Mandorle pelate",
                                              "Nocciole tostate del Piemonte",
                                              "Pistacchi di Bronte",
                                              "Lievito di birra fresco",
                                              "Prosciutto crudo di Parma",
                                              "Mortadella Bologna IGP",
                                              "Ricotta vaccina",
                                              "Mascarpone",
                                              "Limoni di Sorrento",
                                              "Arance rosse di Sicilia",
                                              "Basilico genovese",
                                              "Aglio bianco",
                                              "Cipolle dorate",
                                              "Patate a pasta gialla",
                                              "Funghi porcini secchi",
                                              "Tartufo nero estivo",
                                              "Riso Carnaroli",
                                              "Vino bianco da cucina",
                                              "Aceto balsamico di Modena IGP",
                                              "Miele millefiori",
                                              "Cioccolato fondente 70%",
                                              "Vaniglia Bourbon",
                                              "Crème fraîche",
                                              "Gruyère",
                                              "Salmone affumicato",
                                              "Tonno all'olio d'oliva",
                                              "Acciughe del Cantabrico",
                                              "Pecorino romano",
                                              "Gorgonzola dolce",
                                              "Speck Alto Adige IGP",
                                              "Fragole",
                                              "Farina di mais per polenta",
                                              "Zucchero di canna",
                                              "Caffè decaffeinato" };
    static constexpr Words<10> kQualities {
        "", "", "", "biologico", "extra", "selezione", "qualità superiore", "a km 0", "senza glutine", "di montagna"
    };
    static constexpr Words<12> kPacks { "sacco 25 kg", "cartone 6×1 l", "vaschetta 500 g",  "busta 1 kg",
                                        "latta 5 l",   "cassa 10 kg",   "confezione 12 pz", "secchiello 3 kg",
                                        "fusto 20 l",  "pane 2,5 kg",   "vasetto 250 g",    "sottovuoto 1,2 kg" };
    static constexpr Words<20> kPreparations { "Impasto per pizza napoletana",
                                               "Besciamella",
                                               "Ragù alla bolognese",
                                               "Crema pasticcera",
                                               "Pasta frolla",
                                               "Pan di Spagna",
                                               "Brodo vegetale",
                                               "Fondo bruno",
                                               "Salsa di pomodoro",
                                               "Pesto alla genovese",
                                               "Pasta sfoglia",
                                               "Crema al caffè",
                                               "Ganache al cioccolato",
                                               "Impasto per focaccia",
                                               "Crema chantilly",
                                               "Pasta fresca all'uovo",
                                               "Soffritto",
                                               "Pasta choux",
                                               "Meringa all'italiana",
                                               "Base per gelato" };
    static constexpr Words<6> kLines { "linea", "laboratorio", "cucina", "turno", "partita", "lavorazione" };
    static constexpr Words<24> kDishes { "Lasagne alla bolognese", "Tiramisù al caffè",   "Pizza margherita",
                                         "Torta della nonna",      "Cannoli siciliani",   "Risotto ai funghi porcini",
                                         "Crostata di frutta",     "Focaccia genovese",   "Parmigiana di melanzane",
                                         "Gnocchi di patate",      "Babà al rum",         "Sfogliatella riccia",
                                         "Panettone artigianale",  "Millefoglie",         "Crème brûlée",
                                         "Quiche lorraine",        "Tortellini in brodo", "Tagliatelle al ragù",
                                         "Profiteroles",           "Cassata siciliana",   "Zuppa inglese",
                                         "Bignè alla crema",       "Polenta con funghi",  "Salmone in crosta" };
    static constexpr Words<8> kPortions {
        "porzione 250 g", "teglia 6 porzioni",    "monoporzione", "vassoio 1 kg",
        "intera 8 fette", "vaschetta 2 porzioni", "trancio",      "confezione regalo"
    };
    static constexpr Words<6> kKeeping {
        "Conservare tra 0 °C e 4 °C.",           "Conservare in luogo fresco e asciutto.",
        "Conservare a -18 °C; non ricongelare.", "Dopo l'apertura consumare entro 3 giorni.",
        "Tenere lontano da fonti di calore.",    "Conservare al riparo dalla luce."
    };
    // Used by both description() and control_notes(). Each entry is a full sentence with its own
    // full stop, because the callers put nothing but a space in front of it.
    static constexpr Words<14> kRemarks { "Può contenere tracce di frutta a guscio e sesamo.",
                                          "Prodotto in uno stabilimento che utilizza anche latte e uova.",
                                          "Verificare l'integrità della confezione al ricevimento.",
                                          "Lotto rintracciabile sul documento di trasporto.",
                                          "Origine della materia prima: Italia.",
                                          "Senza conservanti aggiunti.",
                                          "Trasportare a temperatura controllata.",
                                          "Etichetta in lingua italiana e tedesca.",
                                          "Fornitura soggetta a verifica trimestrale del capitolato.",
                                          "Consumare previa cottura.",
                                          "Scheda tecnica aggiornata in archivio.",
                                          "Imballo secondario riciclabile.",
                                          "Allergeni evidenziati in grassetto nella lista ingredienti.",
                                          "Shelf life garantita minima di 30 giorni." };
    static constexpr Words<6> kRefusals { "Merce non conforme all'ordine",
                                          "Temperatura di arrivo superiore al limite di capitolato",
                                          "Etichetta mancante o illeggibile, lotto non rintracciabile",
                                          "Data di scadenza troppo vicina",
                                          "Odore anomalo all'apertura del collo",
                                          "Documento di trasporto incompleto" };
    static constexpr Words<5> kDamages { "Confezioni danneggiate durante il trasporto", "Colli schiacciati",
                                         "Vaschette con sigillo aperto", "Parte del carico bagnata",
                                         "Sottovuoto perso su alcune confezioni" };
    static constexpr Words<6> kControlNotes { "Controllo periodico",
                                              "Controllo a campione su richiesta del cliente",
                                              "Verifica post-produzione del responsabile HACCP",
                                              "Controllo in seguito a reclamo",
                                              "Audit interno mensile",
                                              "Verifica organolettica prima della vendita" };
    static constexpr Words<5> kFindings { "Alterazione visiva", "Consistenza non conforme allo standard",
                                          "Presenza di muffa in superficie", "Peso inferiore al dichiarato",
                                          "Sapore anomalo al controllo" };
};

// Company and food names are drawn here, while lot and document numbers follow from their
// arguments alone and use no draws. It is also the one shape that replaces the rounding rules and
// crowds its records into the early years.
class WholesaleShape final : public Shape {
public:
    Counts counts() const override
    {
        return { .suppliers = 640,
                 .customers = 860,
                 .bought_foods = 3'200,
                 .semi_foods = 90,
                 .finished_foods = 260,
                 .storage_units = 48,
                 .deliveries = 48'000,
                 .batches = 18'000,
                 .sales = 150'000,
                 .quality_controls = 2'400,
                 .recalls = 12,
                 .temperature_readings = 24'000,
                 .temperature_incidents = 160,
                 .sanitization_logs = 2'400,
                 .maintenance_logs = 500,
                 .documents = 14'000 };
    }
    Lineage lineage() const override
    {
        // Production is shallower than in the kitchen: one place for a semi-finished product,
        // filled four times in ten, and few staples whose lots hold only eight batches' worth.
        return { .staples = 4,
                 .staple_chance = 0.1,
                 .staple_lots = 8,
                 .semi_components = 1,
                 .semi_in_semi = 1,
                 .semi_chance = 0.4,
                 .semi_share = 0.2,
                 .semi_lot_low = 20,
                 .semi_lot_high = 90 };
    }
    std::string supplier(int number, Random& random) const override
    {
        // Place and person are drawn for every supplier although two of the four forms leave the
        // person out. The forms then take one or two further draws, so the cost per supplier still
        // varies with the number.
        auto const& place = random.pick(kPlaces);
        auto const& person = random.pick(kPeople);
        switch (number % 4) {
        case 0:
            return fmt::format("Società Cooperativa Agricola «{}» di {} & C. S.a.s. — sede di {}",
                               random.pick(kEstates), person, place);
        case 1:
            return fmt::format("{} {} S.r.l. unipersonale (già «{}»)", random.pick(kTrades), place,
                               random.pick(kEstates));
        case 2:
            return fmt::format("Azienda Agrìcola {} — {} ({})", person, random.pick(kEstates), place);
        default:
            return fmt::format("Établissements {} & Fils S.A.R.L. – dépôt de {}", random.pick(kFrenchNames), place);
        }
    }
    std::string customer(int number, Random& random) const override
    {
        auto const& place = random.pick(kPlaces);
        // Only the last form prints the number and is sure to be distinct. Over 860 consecutive
        // numbers each form comes up 172 times, while the hotel form has 10 times 12, or 120,
        // possible names, so repeats are certain there.
        switch (number % 5) {
        case 0:
            return fmt::format("Ristorante «{}» di {} — {}", random.pick(kEstates), random.pick(kPeople), place);
        case 1:
            return fmt::format("Gastronomia & Rosticceria {} S.n.c. di {}", place, random.pick(kPeople));
        case 2:
            return fmt::format("Hôtel-Restaurant «{}» ★★★★ – {}", random.pick(kEstates), place);
        case 3:
            return fmt::format("Mensa aziendale «{}» c/o {}", random.pick(kTrades), place);
        default:
            return fmt::format("Bottega dell'Ètna di {} (punto vendita n. {})", random.pick(kPeople), number);
        }
    }
    std::string city(std::string const&, Random& random) const override { return random.pick(kPlaces); }
    std::string bought_food(int number, Random& random) const override
    {
        // The article code keeps names distinct even when goods, origin and pack coincide. It is
        // padded to five digits, so food 42 ends in 00042.
        return fmt::format("{} {} — {}, cod. art. {:05}", random.pick(kGoods), random.pick(kOrigins),
                           random.pick(kPacks), number);
    }
    std::string semi_finished(int number, Random& random) const override
    {
        return fmt::format("Semilavorato «{}» n. {} — lavorazione à la minute", random.pick(kGoods), number);
    }
    std::string finished(int number, Random& random) const override
    {
        return fmt::format("Specialità della casa «{}» {} — confezione n. {}", random.pick(kGoods),
                           random.pick(kOrigins), number);
    }
    std::string description(std::string const& name, Random& random) const override
    {
        // The origin quoted here is a new draw, separate from the one in the food's name, so the
        // two can differ. The name is inserted as an argument and may hold any characters.
        return fmt::format("{}. Provenienza certificata; pezzatura e calibro «{}»; conservare fra 0 °C e 4 °C. "
                           "Può contenere tracce di frutta a guscio, sèdano e senape.",
                           name, random.pick(kOrigins));
    }
    std::string supplier_lot(std::size_t supplier, std::size_t serial, Day const& day, Random&) const override
    {
        auto const yy = day.iso.substr(2, 2);
        // Four styles by remainder, each printing the serial in full. Supplier 29 leaves 1, and 29
        // modulo 26 is 3, so its lot with serial 42 is the two-digit year, then 000042, then D.
        switch (supplier % 4) {
        case 0:
            return fmt::format("LÒTTO {}/{:07}", day.iso.substr(0, 4), serial);
        case 1:
            return fmt::format("{}-{:06}-{}", yy, serial, static_cast<char>('A' + supplier % 26));
        case 2:
            return fmt::format("N° {} del {}/{}/{}", serial, day.iso.substr(8, 2), day.iso.substr(5, 2),
                               day.iso.substr(0, 4));
        default:
            return fmt::format("É{:09}", serial);
        }
    }
    std::string delivery_number(std::size_t supplier, int index, Day const& day) const override
    {
        // The document style goes by the remainder of 3 while the lot style goes by the remainder
        // of 4, so the two vary independently: any twelve consecutive suppliers cover all twelve
        // pairings. In the kitchen shape one remainder decides both.
        if (supplier % 3 == 0)
            return fmt::format("Documento di trasporto n° {} del {}/{}/{}", index + 1, day.iso.substr(8, 2),
                               day.iso.substr(5, 2), day.iso.substr(0, 4));
        if (supplier % 3 == 1)
            return fmt::format("BL-{}-{:07}", day.iso.substr(0, 4), index + 1);
        return fmt::format("Fattura accompagnatoria {}/{}", index + 1, day.iso.substr(2, 2));
    }
    std::string sale_number(int index, Day const& day, Random&) const override
    {
        // The text ends in a non-ASCII letter either way. Index 0, 7 and 14 get the cedilla, which
        // are the invoices printed as 1, 8 and 15.
        return fmt::format("Fattura n° {}/{} – {}", index + 1, day.iso.substr(0, 4), index % 7 == 0 ? "ç" : "è");
    }
    std::string refusal(Random& random) const override { return random.pick(kRefusals); }
    std::string damage(Random&) const override { return "Confezioni ammaccate; pallet non conforme (EPAL «rotto»)"; }
    std::string control_notes(Random&) const override { return "Verifica a campione — peso netto e integrità"; }
    std::string control_finding(Random&) const override { return "Calibro non conforme al capitolato d'acquisto"; }
    // Weighed goods go in eighths, counted ones in thirds; never nothing.
    double quantity(double raw, int) const override
    {
        // The whole part of the raw amount decides the unit, with no draw and no use of the second
        // parameter: even means eighths, odd means thirds. Going through floor() and a wide
        // integer gives the remainder a whole number to work on.
        int const parts = static_cast<long long>(std::floor(raw)) % 2 == 0 ? 8 : 3;
        // 2.6 is even below the point, so 20.8 eighths round to 21 and give 2.625, exactly halfway
        // between two hundredths. 3.4 gives 10.2 thirds, rounded to 10, or 3.333 and so on, which
        // has no finite decimal form. A raw 0.01 would round to no parts at all, and the lower
        // bound of one part turns it into 0.125.
        return std::max(1.0, std::round(raw * parts)) / parts;
    }
    // Sales follow the same eighths and thirds as stock movements instead of the base class's
    // hundredths. The 0 is only a filler, which works because this override ignores it; the base
    // version would divide by it. The bound of one part in quantity() keeps the result above zero.
    double sold(double raw) const override { return quantity(raw, 0); }
    // By the square-root rule, the first quarter of the days holds half of the documents and
    // readings, and the first fifth, one year in five, holds about 45 percent.
    bool old_years_dense() const override { return true; }

private:
    // These lists share names with the kitchen's but are separate private members with their own
    // words and lengths, so a change to one shape's words leaves the other's output alone.
    template <std::size_t N>
    using Words = std::array<char const*, N>;
    static constexpr Words<8> kTrades { "Distribuzione Alimentare", "Ortofrutta all'ingrosso",
                                        "Ittica del Tirreno",       "Salumificio artigiano",
                                        "Caseificio sociale",       "Import-Export Gastronomia",
                                        "Forniture alberghiere",    "Molino e pastificio" };
    // Entries may carry their own guillemets and are also set inside guillemets by most of the
    // forms, so nested quotes occur in finished names.
    static constexpr Words<10> kEstates {
        "Fattoria Sant'Antìoco",       "Poggio all'Olmo",     "Cà de' Frati",       "Masseria Lù Curtigghiu",
        "Tenuta Château-Gaillard",     "Corte dell'Abbazìa",  "Podere San Niccolò", "Borgo Übersee",
        "Mulino di Città della Pieve", "Cascina «La Quercia»"
    };
    static constexpr Words<12> kPeople {
        "Nicolò Ferrè",      "Attilio D'Urso",           "Sebastiano Citterio",    "Lucrezia Sforzà",
        "Ludovico Bärtschi", "Gennaro Esposito",         "Maria Grazia Lo Cascio", "Pierluigi Dell'Acqua",
        "Zoë Martelli",      "Raffaella Boscolo Marchi", "Gian Battista Pozzò",    "Ștefan Ionescu"
    };
    static constexpr Words<12> kPlaces { "Forlì",
                                         "Canicattì",
                                         "Città di Castello",
                                         "Sant'Agata de' Goti",
                                         "Castelnuovo Berardenga",
                                         "Paternò",
                                         "Bressanone/Brixen",
                                         "Cefalù",
                                         "Scandiano",
                                         "Aosta/Aoste",
                                         "Santa Maria Capua Vetere",
                                         "Tolè" };
    static constexpr Words<6> kFrenchNames { "Dubois-Lefèvre",  "Bénédicte Moreau", "Gérard Pâtissier",
                                             "Hélène Crémieux", "François Noël",    "Renée Châtelain" };
    // Shared by bought, semi-finished and finished names, so one product phrase turns up in all
    // three kinds of food and a search for it matches across them.
    static constexpr Words<16> kGoods { "Pecorino Toscano DOP stagionato",
                                        "Prosciutto crudo di San Daniele",
                                        "Farina di grano tenero tipo «0»",
                                        "Olio extravergine d'oliva",
                                        "Crème fraîche d'Isigny",
                                        "Caffè torrefatto in grani",
                                        "Pomodorino del Piènnolo",
                                        "Liquirizia di Calabria",
                                        "Cioccolato fondente 72% «Grand Cru»",
                                        "Burro di montagna",
                                        "Acciughe di Cetàra sotto sale",
                                        "Nocciole Piemonte IGP tostate",
                                        "Riso Carnaroli «Acquerello»",
                                        "Pistacchio verde di Bronte",
                                        "Speck dell'Alto Adige IGP",
                                        "Gruyère d'alpage" };
    // The parentheses belong to the entries, so the formats add none. Inside description() the
    // whole bracketed phrase ends up between guillemets.
    static constexpr Words<8> kOrigins { "(origine: Italia)",         "(origine: Francia – Jura)",
                                         "(agricoltura UE/non UE)",   "(filiera «corta»)",
                                         "(Presìdio Slow Food)",      "(biologico – IT-BIO-006)",
                                         "(montagna, oltre 1.000 m)", "(qualità «extra»)" };
    static constexpr Words<6> kPacks { "cartone da 6 × 1,5 kg", "sacco da 12,5 kg",        "vaschetta da 3/4 kg",
                                       "latta da 2 ⅓ l",        "forma intera ca. 2,8 kg", "collo da 24 pezzi" };
    static constexpr Words<3> kRefusals { "Temperatura all'arrivo oltre il limite (+7,5 °C rilevati)",
                                          "Etichettatura non conforme — lotto e scadenza illeggibili",
                                          "Documento di trasporto privo di firma e timbro del vettore" };
};

} // namespace quorbel::bench
