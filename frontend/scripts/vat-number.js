// Checks of a VAT number with its country prefix, by the rules of its country.

export function isValidVatNumber(vat) {
  if (typeof vat !== "string") return false;
  const clean = vat.toUpperCase().replace(/[\s.-]/g, "");
  const body = clean.slice(2);
  const validators = {
    DE: isValidGermanVat,
    IT: isValidItalianVat,
    FR: isValidFrenchVat,
    ES: isValidSpanishVat,
    GB: isValidBritishVat,
    EN: isValidBritishVat,
  };
  const validator = validators[clean.slice(0, 2)];
  return validator ? validator(body) : false;
}

function digitsOf(text) {
  return Array.from(text, Number);
}

function isValidGermanVat(body) {
  if (!/^\d{9}$/.test(body)) return false;
  const digits = digitsOf(body);
  let product = 10;
  for (const digit of digits.slice(0, 8)) {
    const sum = (digit + product) % 10 || 10;
    product = (2 * sum) % 11;
  }
  const check = 11 - product;
  return (check >= 10 ? 0 : check) === digits[8];
}

function isValidItalianVat(body) {
  if (!/^\d{11}$/.test(body)) return false;
  const digits = digitsOf(body);
  let sum = 0;
  digits.slice(0, 10).forEach((digit, index) => {
    if (index % 2 === 0) {
      sum += digit;
    } else {
      const doubled = digit * 2;
      sum += doubled > 9 ? doubled - 9 : doubled;
    }
  });
  return (10 - (sum % 10)) % 10 === digits[10];
}

function isValidFrenchVat(body) {
  if (!/^[0-9A-Z]{2}\d{9}$/.test(body)) return false;
  const key = body.slice(0, 2);
  const expected = (12 + 3 * (Number(body.slice(2)) % 97)) % 97;
  return key === String(expected).padStart(2, "0");
}

const SPANISH_ID_LETTERS = "TRWAGMYFPDXBNJZSQVHLCKE";

function isValidSpanishVat(body) {
  const personal = /^(\d{8})([A-Z])$/.exec(body);
  if (personal) return SPANISH_ID_LETTERS[Number(personal[1]) % 23] === personal[2];
  const foreigner = /^([XYZ])(\d{7})([A-Z])$/.exec(body);
  if (foreigner) {
    const number = Number("XYZ".indexOf(foreigner[1]) + foreigner[2]);
    return SPANISH_ID_LETTERS[number % 23] === foreigner[3];
  }
  const company = /^([ABCDEFGHJNPQRSUVW])(\d{7})([0-9A-J])$/.exec(body);
  if (!company) return false;
  const digits = digitsOf(company[2]);
  let sum = 0;
  digits.forEach((digit, index) => {
    if (index % 2 === 1) {
      sum += digit;
    } else {
      const doubled = digit * 2;
      sum += Math.floor(doubled / 10) + (doubled % 10);
    }
  });
  const checkDigit = (10 - (sum % 10)) % 10;
  const control = company[3];
  const asLetter = control === "JABCDEFGHI"[checkDigit];
  const asDigit = control === String(checkDigit);
  if ("PQSW".includes(company[1])) return asLetter;
  if ("ABEH".includes(company[1])) return asDigit;
  return asLetter || asDigit;
}

function isValidBritishVat(body) {
  if (!/^\d{9}(\d{3})?$/.test(body)) return false;
  const digits = digitsOf(body);
  const weights = [8, 7, 6, 5, 4, 3, 2];
  const weighted = weights.reduce((sum, weight, index) => sum + weight * digits[index], 0);
  const check = String(97 - (weighted % 97)).padStart(2, "0");
  return body.slice(7, 9) === check;
}
