#pragma once

// The countries, telephone calling codes and currencies that forms offer.
// Records keep countries and currencies as their code texts ("NZ", "NZD");
// these turn such texts back into values, with a fixed fallback when a text
// matches none. No dependencies, so money code of any layer can use them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vondi {

class Country {
public:
    // In the order forms list them: Australia, New Zealand, the United States
    // and Canada first, then the others by English name.
    enum Value : std::uint8_t {
        au, nz, us, ca, ar, at, be, br, cl, co, cz, dk,
        eg, fj, fi, fr, de, id, ie, il, it, jp, my, mx,
        nl, ng, no, pe, ph, pl, sa, sg, za, kr, es, se,
        ch, th, ae, uk, vn,
    };

    constexpr Country(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    std::string_view name() const;
    // The two-letter upper-case code records store; the United Kingdom is "UK".
    std::string_view code() const;
    std::string_view displayName() const;
    // "Country." and the value's name.
    std::string toString() const;

    // The value whose code equals text ignoring letter case; au when none does.
    static Country fromString(std::string_view text);
    static std::span<const Country> values();

private:
    Value value_;
};

class CountryCallingCode {
public:
    // Ascending by calling code: the order of the phone field's picker.
    enum Value : std::uint8_t {
        us, eg, za, nl, be, fr, es, it, ch, at, uk, dk,
        se, no, pl, de, pe, mx, ar, br, cl, co, my, au,
        id, ph, nz, sg, th, jp, kr, vn, ng, ie, fi, cz,
        fj, sa, ae, il,
    };

    constexpr CountryCallingCode(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    std::string_view name() const;
    // The code with its plus sign, e.g. "+64".
    std::string_view dialCode() const;
    std::string_view label() const;
    // "CountryCallingCode." and the value's name.
    std::string toString() const;

    // The calling code of a two-letter country code: the value of the same
    // name ignoring case, "CA" shares "+1" with us, anything else gives au.
    static CountryCallingCode fromCountryCode(std::string_view countryCode);
    // The value whose dial code is the longest prefix of telephone ("+" and
    // digits), or none of them.
    static const CountryCallingCode* matchTelephone(std::string_view telephone);
    static std::span<const CountryCallingCode> values();

private:
    Value value_;
};

class Currency {
public:
    enum Value : std::uint8_t {
        usd, eur, gbp, jpy, chf, cad, aud, nzd, cny, hkd, sgd, krw,
        twd, thb, myr, idr, php, vnd, inr, aed, sar, qar, kwd, bhd,
        omr, ils, egp, zar, ngn, kes, nok, sek, dkk, pln, czk, huf,
        ron, bgn, hrk, rub, uah, try_, brl, mxn, ars, clp, cop, pen,
        uyu, rmb, xau, xag, xpd, xpt, btc, eth, isk, lkr, pkr, bdt,
        npr, mmk, lak, khr, bnd, fjd, top, wst, vuv, sbd, pgk, mad,
        tnd, dzd, lyd, sdg, etb, ugx, tzs, rwf, bif, djf, sos, mzn,
        zmw, mwk, bwp, nad, szl, lsl, mur, scr, gmd, sll, lrd, ghs,
        cve, stn, ang, aoa, kzt, uzs, kgs, tjs, tmt, afn, xcd, bbd,
        bmd, bzd, kyd, jmd, ttd, xpf, xdr, all, bam, mkd, rsd, mdl,
        gel, amd, azn, byn, gtq, hnl, nio, crc, pab, dop, htg, cup,
        bob, pyg, gyd, srd, fkp, gip, shp, jep, ggp, imp,
    };

    constexpr Currency(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    std::string_view name() const;
    std::string_view code() const;
    std::string_view displayName() const;
    std::string_view symbol() const;
    // The symbol, or the code when the symbol is empty.
    std::string_view displaySymbol() const;
    // "Currency." and the value's name.
    std::string toString() const;

    // The first value whose code equals text ignoring letter case (so "CNY"
    // is cny, never rmb); usd when none does.
    static Currency fromString(std::string_view text);
    static std::span<const Currency> values();

private:
    Value value_;
};

}  // namespace vondi
