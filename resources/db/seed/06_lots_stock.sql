-- New lots are created with status id 1, so "active" must keep that id.
INSERT INTO lot_status (id, code, description) VALUES
    (1, 'active', 'Attivo'),
    (2, 'expired', 'Scaduto'),
    (3, 'quarantined', 'In quarantena'),
    (4, 'blocked', 'Bloccato'),
    (5, 'recalled', 'Richiamato');
